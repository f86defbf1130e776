#include "app/accessible_names.h"

#include <QLabel>
#include <QString>
#include <cstring>

#include "app/dialog_resources.h"
#include "panel/panel_config.h"
#include "panel/panel_link.h"
#include "platform/ui/dialog_window.h"

using namespace KelvoIds;

namespace {

// A field, its accessible name, and the template's label for it (nullptr where
// the template has none, as for the scores).
struct FieldName {
  int id;
  const char* name;
  const char* label;
};

const FieldName kMainFields[] = {
    {kTimeFormat, "Time Format", nullptr}, {kHours, "Hours", "HH"},
    {kMinutes, "Minutes", "MM"},           {kSeconds, "Seconds", "SS"},
    {kTeam1, "Team 1", "Team 1"},          {kTeam2, "Team 2", "Team 2"},
    {kScore1, "Score of team 1", nullptr}, {kScore2, "Score of team 2", nullptr},
};

// The template's static text with this text. A label the table names must
// exist: a template change that drops it is a programming error.
QLabel* RequireLabel(const DialogWindow& dialog, const char* text) {
  for (QWidget* control : dialog.WindowOrder()) {
    const ControlTemplate* entry = dialog.ControlInfo(control);
    if (entry != nullptr && entry->kind == ControlKind::Static &&
        std::strcmp(entry->text, text) == 0) {
      if (auto* label = qobject_cast<QLabel*>(control)) return label;
    }
  }
  qFatal("dialog %d has no label \"%s\"", dialog.Template().id, text);
}

void NameField(DialogWindow& dialog, int id, const QString& name, const char* label) {
  QWidget* field = dialog.RequireControl(id);
  field->setAccessibleName(name);
  if (label != nullptr) RequireLabel(dialog, label)->setBuddy(field);
}

}  // namespace

void NameMainDialogControls(DialogWindow& dialog) {
  for (const FieldName& field : kMainFields)
    NameField(dialog, field.id, QString::fromLatin1(field.name), field.label);
  // On Linux a combo box is read by its current item, and labelled only by a
  // label or a group box it lies in; the template's "Time Format" frame is
  // neither, so the description says it.
  dialog.RequireControl(kTimeFormat)->setAccessibleDescription(QStringLiteral("Time Format"));
  // The clocks' names are their texts, read as they change.
  dialog.RequireControl(kLargeClock)->setAccessibleDescription(QStringLiteral("Match clock"));
  dialog.RequireControl(kSmallClock)
      ->setAccessibleDescription(QStringLiteral("Match clock, hours:minutes:seconds"));
  QWidget& statusIcon = *dialog.RequireControl(kStatusIcon);
  statusIcon.setAccessibleName(QStringLiteral("Panel link status"));
  DescribeLinkStatus(statusIcon, LinkLevel::None);
}

void NameConfigDialogControls(DialogWindow& dialog) {
  for (int r = 0; r < kPanelCount; ++r) {
    // The column headings label the first row's fields.
    const bool first = r == 0;
    const QString panel = QString::number(r + 1);
    NameField(dialog, kPanelEnableBase + r, QStringLiteral("Enable panel %1").arg(panel),
              first ? "Enable" : nullptr);
    NameField(dialog, kPanelAddressBase + r,
              QStringLiteral("Network address of panel %1").arg(panel),
              first ? "Network address" : nullptr);
    NameField(dialog, kPanelPortsBase + r, QStringLiteral("Socket of panel %1").arg(panel),
              first ? "Socket" : nullptr);
    dialog.RequireControl(kPanelPortsBase + r)
        ->setAccessibleDescription(
            QStringLiteral("TCP ports separated by commas; empty means port 700"));
  }
}

void DescribeLinkStatus(QWidget& statusIcon, LinkLevel level) {
  // The levels' words are those of the window title.
  QString words = QStringLiteral("not connected");
  if (level == LinkLevel::Partial) words = QStringLiteral("partially connected");
  if (level == LinkLevel::Full) words = QStringLiteral("full connected");
  statusIcon.setAccessibleDescription(QStringLiteral("Panels %1").arg(words));
}
