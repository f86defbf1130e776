#pragma once

#include <QFont>
#include <cstdint>
#include <optional>

class DialogWindow;
class QWidget;
struct DDX_Date;

// Show commands, with the values the original platform documents. A control is
// hidden by SW_HIDE and shown by every other command.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNA = 8;

// Replaces control `id` of the dialog by an edit control that takes over its
// place (one pixel wider and taller), its style bits read as edit styles, its
// font, its enabled and shown state and its place in the window and tab order.
// Returns non-zero on success, 0 when no control has that id.
int32_t ReplaceWithEdit(DialogWindow* dialog, int id);

// Derives a font from the window's current font: its height (in the platform's
// terms, negative for a character height in pixels) scaled and truncated toward
// zero, the given weight (100 to 900; 0 = normal) and, in the second form, another
// face (a Windows-1250 text; the first 31 characters count). Every other attribute
// is kept. When `font` already holds a font, nothing happens, so a dialog can call
// this each time it initialises and keep the font it made first.
void CreateDerivedFont(const QWidget* window, std::optional<QFont>& font, double scale,
                       int32_t weight);
void CreateDerivedFont(const QWidget* window, std::optional<QFont>& font, double scale,
                       int32_t weight, const char* faceName);

// The font height of a window as the platform describes it: negative, the
// character height in pixels.
int32_t LogicalFontHeight(const QWidget* window);

// Today's local date (CurrentLocalDate). A clock that cannot be read gives a date
// of all zero, the engine's "no date".
void GetToday(DDX_Date& date);

// Switches the edit control `id` of the dialog to read-only (flag non-zero) or
// back. Returns non-zero when the control is an edit control and took the change;
// 0 for any other control or an id that names none.
int32_t SetItemReadOnly(DialogWindow* dialog, int id, int32_t flag);

// Applies a show command to the control `id`; nothing when the dialog's window has
// not been created or no control has that id.
void ShowItem(DialogWindow* dialog, int id, int command);

// Applies a show command to the control `firstId` and each control after it in
// window order (not id order), up to and including the control `lastId`. When the
// last control does not follow the first (or does not exist), the run goes on to
// the last control of the dialog.
void ShowItemRange(DialogWindow* dialog, int firstId, int lastId, int command);
