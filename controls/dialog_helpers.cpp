/*
 * Helpers that work on a dialog's controls and fonts: deriving a scaled font from a window's font,
 * swapping a control for an edit control, switching edits to read-only, showing or hiding single
 * controls or runs of them, and reading today's date. Both CreateDerivedFont forms go through
 * DeriveFont, which starts from LogicalFontHeight. The show helpers do nothing until the dialog's
 * window is created.
 */
#include "controls/dialog_helpers.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "controls/local_date.h"
#include "ddx/ddx_types.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/dialog_window.h"

namespace {

// Room for a face name in the platform's font description, terminating zero aside.
constexpr qsizetype kMaxFaceLength = 31;

// SW_SHOWNA (8) shows the control just as SW_SHOW does.
void ApplyShowCommand(QWidget* control, int command) { control->setVisible(command != SW_HIDE); }

QFont::Weight ToQtWeight(int32_t weight) {
  // The platform's weights and Qt's share one scale (400 normal, 700 bold);
  // 0 asks for the default weight.
  if (weight <= 0) return QFont::Normal;
  // Weights above 1000 become 1000, which keeps the cast inside Qt's weight range.
  return static_cast<QFont::Weight>(std::clamp(weight, 1, 1000));
}

void DeriveFont(const QWidget* window, std::optional<QFont>& font, double scale, int32_t weight,
                const char* faceName) {
  // A font that is already set is kept, so repeated calls leave the first derived font in place.
  if (!window || font) return;
  QFont derived = window->font();
  // A window font of 11 pixels gives -11, and a scale of 1.5 gives -16.5.
  const double scaled = static_cast<double>(LogicalFontHeight(window)) * scale;
  // A height that scales to zero (or beyond any font) keeps the window's size.
  if (std::isfinite(scaled) && std::abs(scaled) >= 1.0 && std::abs(scaled) <= 32767.0) {
    // Truncation goes toward zero: -16.5 becomes -16, so the pixel size is 16. With a scale of
    // 0.05, -0.55 fails the check above and the window's size stays.
    const int height = static_cast<int>(std::trunc(scaled));
    derived.setPixelSize(std::abs(height));
  }
  derived.setWeight(ToQtWeight(weight));
  // A 34-character face keeps its first 31 characters.
  if (faceName) derived.setFamily(AnsiToQString(faceName).left(kMaxFaceLength));
  font = derived;
}

}  // namespace

int32_t ReplaceWithEdit(DialogWindow* dialog, int id) {
  QWidget* old = dialog ? dialog->Control(id) : nullptr;
  if (!old) return 0;
  // The edit comes out one pixel wider and taller than the old control, as it
  // always has in this library; dialogs are laid out with that in mind.
  const QRect rect = old->geometry();
  // The style bits are read from the old control before ReplaceControl swaps it out.
  const uint32_t style = dialog->ControlStyleBits(old);

  auto* edit = new EditControl(dialog);
  edit->SetDigitsOnly(style & ControlStyle::kDigitsOnly);
  edit->SetUpperCase(style & ControlStyle::kUpperCase);
  edit->setFrame(style & ControlStyle::kBorder);
  edit->setReadOnly(style & ControlStyle::kReadOnly);
  if (style & ControlStyle::kPassword) edit->setEchoMode(QLineEdit::Password);
  edit->setFocusPolicy((style & ControlStyle::kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
  edit->setFont(old->font());
  edit->setEnabled(old->isEnabled());
  // QRect's right minus left is one less than the width, so +2 adds one pixel: a width of 60 gives
  // 61.
  edit->setGeometry(rect.left(), rect.top(), rect.right() - rect.left() + 2,
                    rect.bottom() - rect.top() + 2);
  edit->setVisible(!old->isHidden());
  return dialog->ReplaceControl(id, edit) ? 1 : 0;
}

int32_t LogicalFontHeight(const QWidget* window) {
  const QFont font = window->font();
  // An 8-point font at 96 dpi gives lround(10.67) = 11, so the result is -11.
  if (font.pixelSize() > 0) return -font.pixelSize();
  return -static_cast<int32_t>(std::lround(font.pointSizeF() * window->logicalDpiY() / 72.0));
}

void CreateDerivedFont(const QWidget* window, std::optional<QFont>& font, double scale,
                       int32_t weight) {
  DeriveFont(window, font, scale, weight, nullptr);
}

void CreateDerivedFont(const QWidget* window, std::optional<QFont>& font, double scale,
                       int32_t weight, const char* faceName) {
  DeriveFont(window, font, scale, weight, faceName);
}

void GetToday(DDX_Date& date) {
  // The date is cleared first, so a clock that cannot be read leaves day, month and year at zero.
  date = DDX_Date{};
  if (const std::optional<LocalDate> today = CurrentLocalDate()) {
    date.day = static_cast<uint8_t>(today->day);
    date.month = static_cast<uint8_t>(today->month);
    date.year = static_cast<uint16_t>(today->year);
  }
}

int32_t SetItemReadOnly(DialogWindow* dialog, int id, int32_t flag) {
  QWidget* control = dialog ? dialog->Control(id) : nullptr;
  // Single-line and multi-line edits both count; any other control, or none, returns 0.
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setReadOnly(flag != 0);
    return 1;
  }
  if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
    edit->setReadOnly(flag != 0);
    return 1;
  }
  return 0;
}

void ShowItem(DialogWindow* dialog, int id, int command) {
  if (!dialog || !dialog->IsCreated()) return;
  if (QWidget* control = dialog->Control(id)) ApplyShowCommand(control, command);
}

void ShowItemRange(DialogWindow* dialog, int firstId, int lastId, int command) {
  if (!dialog || !dialog->IsCreated()) return;
  // The run follows window order through NextSibling and ends after lastId, or at the dialog's
  // last control when lastId is never met.
  for (QWidget* control = dialog->Control(firstId); control;
       control = dialog->NextSibling(control)) {
    ApplyShowCommand(control, command);
    if (dialog->ControlId(control) == lastId) break;
  }
}
