/*
 * Maps the program's icon choice onto Qt's icons, builds a modal Qt message box with plain text,
 * an OK button and an optional Cancel button, runs it in its own event loop, and turns the button
 * that closed it into IDOK or IDCANCEL.
 */
#include "platform/ui/message_box.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include "platform/ui/notify_codes.h"

namespace {

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::None:
      break;
  }
  // MessageIcon::None, and any value outside the listed cases, gives a box with no icon.
  return QMessageBox::NoIcon;
}

}  // namespace

int ShowMessageBox(QWidget* parent, const QString& text, const QString& caption,
                   MessageButtons buttons, MessageIcon icon) {
  QMessageBox box(ToQtIcon(icon), caption, text, QMessageBox::NoButton, parent);
  box.setTextFormat(Qt::PlainText);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  QPushButton* cancel =
      buttons == MessageButtons::OkCancel ? box.addButton(QMessageBox::Cancel) : nullptr;
  box.setDefaultButton(ok);
  // Esc closes the box as a click on its escape button, so with OK alone Esc also yields IDOK.
  box.setEscapeButton(cancel ? cancel : ok);
  box.exec();
  return box.clickedButton() == ok ? IDOK : IDCANCEL;
}
