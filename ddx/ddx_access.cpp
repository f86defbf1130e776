/*
 * Moves text and check states between the caller's raw character buffers, Qt controls and combo
 * boxes for the data-exchange engine. The buffer readers stop at the first zero within `capacity`.
 * The buffer writers clear the whole buffer and then copy at most capacity - 1 units, so what they
 * write always ends in a zero. Control steps test the widget's class with qobject_cast in a fixed
 * order and do nothing for other classes; the setters compare first and write only when the value
 * differs. The combo helpers share ComboItemText's cut, so matching sees the same text the engine
 * compares.
 */
#include "ddx/ddx_access.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>

#include "ddx/ddx_text.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/controls.h"

namespace ddx {

QString AnsiVarText(const void* buffer, int capacity) {
  // A zero or negative capacity returns here, so a negative int never reaches the size_t cast,
  // where it would wrap to a huge size.
  if (capacity <= 0) return {};
  return AnsiToQString(static_cast<const char*>(buffer), static_cast<std::size_t>(capacity));
}

QString WideVarText(const void* buffer, int capacity) {
  if (capacity <= 0) return {};
  const auto* text = static_cast<const char16_t*>(buffer);
  // The search is bounded by capacity: a buffer of 4 holding "abcd" with no zero gives all four
  // characters.
  const char16_t* end = std::find(text, text + capacity, u'\0');
  return QString::fromUtf16(text, end - text);
}

void StoreAnsi(void* buffer, int capacity, const QString& text) {
  if (capacity <= 0) return;
  auto* out = static_cast<char*>(buffer);
  const QByteArray bytes = QStringToAnsi(text);
  // Example: capacity 5 and the 7-byte text "abcdefg" give n = 4, so the buffer holds "abcd" and a
  // zero.
  const auto n = std::min<qsizetype>(bytes.size(), capacity - 1);
  // Clearing the whole buffer before the copy is what writes the terminator and zeroes every byte
  // past the text.
  std::memset(out, 0, static_cast<size_t>(capacity));
  std::memcpy(out, bytes.constData(), static_cast<size_t>(n));
}

void StoreWide(void* buffer, int capacity, const QString& text) {
  if (capacity <= 0) return;
  auto* out = static_cast<char16_t*>(buffer);
  // Example: capacity 3 and the text "a" followed by one surrogate pair (size 3) give n = 2; unit
  // 1 is a high surrogate, so n drops to 1 and only "a" is stored.
  auto n = std::min<qsizetype>(text.size(), capacity - 1);
  // Never leave half of a surrogate pair behind at the cut.
  if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate()) --n;
  std::fill(out, out + capacity, u'\0');
  std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), n, out);
}

int AnsiLength(const QString& text) {
  // Windows-1250 has one byte per character.
  return static_cast<int>(text.size());
}

QString ControlText(const QWidget* control) {
  // Buttons are tried last; every class not listed, and a null control, gives an empty text.
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText();
  if (auto* rich = qobject_cast<const QPlainTextEdit*>(control)) return rich->toPlainText();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  return {};
}

// Unlike ControlText, buttons are not written; only line edits, combo boxes and plain text edits
// take a new text.
void SetControlText(QWidget* control, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    if (edit->text() != text) edit->setText(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    if (combo->currentText() != text) combo->setCurrentText(text);
  } else if (auto* rich = qobject_cast<QPlainTextEdit*>(control)) {
    if (rich->toPlainText() != text) rich->setPlainText(text);
  }
}

std::string NumberBytes(const QWidget* control, int limit) {
  QString text = ControlText(control);
  // The cut counts UTF-16 units before the Latin-1 conversion: limit 3 on "12345" reads "123". The
  // default -1 cuts nothing.
  if (limit >= 0 && text.size() > limit) text.truncate(limit);
  return text.toLatin1().toStdString();
}

void SetTextLimit(QWidget* control, int characters) {
  // The library's own edit classes are tried first, with their own limit method; a plain line
  // edit, and a combo box's line edit, go through SetEditLimit.
  if (auto* edit = qobject_cast<EditControl*>(control)) {
    edit->SetLimitText(characters);
  } else if (auto* rich = qobject_cast<RichEditControl*>(control)) {
    rich->SetLimitText(characters);
  } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
    SetEditLimit(line, characters);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    SetEditLimit(combo->lineEdit(), characters);
  }
}

int CheckState(const QWidget* control) {
  if (auto* check = qobject_cast<const QCheckBox*>(control)) {
    // Qt's order (unchecked, partial, checked) maps to 0, 2, 1, so partial becomes 2.
    switch (check->checkState()) {
      case Qt::Unchecked:
        return 0;
      case Qt::PartiallyChecked:
        return 2;
      case Qt::Checked:
        return 1;
    }
  }
  // Other buttons, such as radio buttons, report only 0 or 1.
  if (auto* button = qobject_cast<const QAbstractButton*>(control))
    return button->isChecked() ? 1 : 0;
  return 0;
}

void SetCheckState(QWidget* control, int state) {
  if (auto* check = qobject_cast<QCheckBox*>(control)) {
    // Only a three-state box shows "indeterminate"; a two-state box shows any
    // state but 0 as checked rather than turning itself into a three-state one.
    const Qt::CheckState wanted = state == 0                          ? Qt::Unchecked
                                  : state == 2 && check->isTristate() ? Qt::PartiallyChecked
                                                                      : Qt::Checked;
    if (check->checkState() != wanted) check->setCheckState(wanted);
    return;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    const bool wanted = state != 0;
    // Returning before the auto-exclusive switch leaves an unchanged button fully untouched.
    if (button->isChecked() == wanted) return;
    // An auto-exclusive button refuses to be unchecked; the group is written
    // button by button, so that rule is lifted for the write.
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(wanted);
    // The button's own setting comes back right after the write.
    button->setAutoExclusive(exclusive);
  }
}

void SetEditReadOnly(QWidget* control, bool readOnly) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setReadOnly(readOnly);
  } else if (auto* rich = qobject_cast<QPlainTextEdit*>(control)) {
    rich->setReadOnly(readOnly);
  } else if (auto* ip = qobject_cast<IpAddressControl*>(control)) {
    ip->SetReadOnly(readOnly);
  } else if (control) {
    control->setEnabled(!readOnly);
  }
}

void FocusAndSelectAll(QWidget* control) {
  if (!control) return;
  // The message box that preceded this took the activation; the user is put
  // back into the control's window as well.
  control->activateWindow();
  control->setFocus(Qt::OtherFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->selectAll();
  } else if (auto* rich = qobject_cast<QPlainTextEdit*>(control)) {
    rich->selectAll();
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    if (combo->lineEdit()) combo->lineEdit()->selectAll();
  } else if (auto* ip = qobject_cast<IpAddressControl*>(control)) {
    // An IP address control gets the selection in its first field.
    ip->Field(0)->selectAll();
  }
}

QString ComboItemText(const QComboBox* combo, int index) {
  return combo->itemText(index).left(kWorkBufferSize - 1);
}

std::optional<quintptr> ReadItemData(const QComboBox* combo, int index) {
  // The index is checked first, so data is never asked for an item that does not exist.
  if (index < 0 || index >= combo->count()) return std::nullopt;
  const quintptr data = ComboItemData(combo, index);
  // -1 is the platform's error value, whether it comes as a pointer-wide or as
  // a 32-bit word.
  if (data == ~quintptr{0} || data == quintptr{0xFFFFFFFFu}) return std::nullopt;
  return data;
}

void SelectFirstItem(QComboBox* combo, const std::function<bool(const QString&)>& matches) {
  const int count = combo->count();
  for (int i = 0; i < count; ++i) {
    if (matches(ComboItemText(combo, i))) {
      SelectIndex(combo, i);
      return;
    }
  }
  // No match, or an empty combo, clears the selection.
  SelectIndex(combo, -1);
}

void SelectIndex(QComboBox* combo, int index) {
  // Only indices past the end are turned into -1 here.
  if (index >= combo->count()) index = -1;
  if (combo->currentIndex() != index) combo->setCurrentIndex(index);
}

}  // namespace ddx
