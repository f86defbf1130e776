#include "platform/ui/control_notifier.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include "platform/ui/notify_codes.h"

ControlNotifier::ControlNotifier(QWidget* control) : QObject(control) {}

ControlNotifier::~ControlNotifier() = default;

ControlNotifier* ControlNotifier::Of(const QWidget* control) {
  // Direct children only: a combo box's edit field is a control of its own,
  // with a notifier of its own.
  return control ? control->findChild<ControlNotifier*>(QString(), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

void ReportButtonClicks(QAbstractButton* button) {
  if (ControlNotifier::Of(button)) return;
  auto* notifier = new ControlNotifier(button);
  // clicked fires for the user's clicks, keys and click(), never for setChecked.
  QObject::connect(button, &QAbstractButton::clicked, notifier,
                   [notifier] { notifier->Notify(BN_CLICKED); });
}

void ReportComboChanges(QComboBox* combo) {
  if (ControlNotifier::Of(combo)) return;
  auto* notifier = new ControlNotifier(combo);
  // activated fires for user choices only (list, arrow keys, wheel).
  QObject::connect(combo, &QComboBox::activated, notifier,
                   [notifier] { notifier->Notify(CBN_SELCHANGE); });
  if (QLineEdit* field = combo->lineEdit()) {
    QObject::connect(field, &QLineEdit::textEdited, notifier,
                     [notifier] { notifier->Notify(CBN_EDITCHANGE); });
  }
}
