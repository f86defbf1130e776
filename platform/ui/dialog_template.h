#pragma once

#include <cstdint>
#include <span>

// A dialog described as a table in code: caption, font, size in dialog units and
// the controls in template order. Template order is the window order (the order in
// which sibling controls are walked) and the tab order.

enum class ControlKind {
  PushButton,
  DefPushButton,
  Edit,
  RichEdit,
  Static,       // text
  IconStatic,   // shows an icon resource; `text` is unused, `iconId` names the icon
  GroupBox,     // a frame drawn beneath later controls; it is not their parent
  CheckBox,     // automatic two-state check box
  Check3State,  // automatic three-state check box
  RadioButton,  // grouped by the Group style bit of the first button of each group
  ComboBox,     // drop-down list, or drop-down with an edit field (style bits)
  DateTimePicker,
  IpAddress,
};

// Style bits of a control. Only what the controls need is modelled.
namespace ControlStyle {
inline constexpr uint32_t kGroup = 1u << 0;  // starts a group (radio groups, walks)
inline constexpr uint32_t kTabStop = 1u << 1;
inline constexpr uint32_t kDisabled = 1u << 2;
inline constexpr uint32_t kHidden = 1u << 3;
inline constexpr uint32_t kBorder = 1u << 4;
inline constexpr uint32_t kDigitsOnly = 1u << 5;   // edit: accepts digits only
inline constexpr uint32_t kUpperCase = 1u << 6;    // edit: letters become capitals
inline constexpr uint32_t kAutoHScroll = 1u << 7;  // edit: scrolls instead of stopping
inline constexpr uint32_t kReadOnly = 1u << 8;
inline constexpr uint32_t kMultiline = 1u << 9;
inline constexpr uint32_t kDropDownList = 1u << 10;  // combo: list only
inline constexpr uint32_t kDropDown = 1u << 11;      // combo: list with an edit field
inline constexpr uint32_t kOwnerDraw = 1u << 12;     // combo: items drawn by the control
inline constexpr uint32_t kSort = 1u << 13;          // combo: sorted items
inline constexpr uint32_t kVScroll = 1u << 14;
inline constexpr uint32_t kCenter = 1u << 15;  // static: centred text
inline constexpr uint32_t kRight = 1u << 16;   // static: right-aligned text
inline constexpr uint32_t kNotify = 1u << 17;  // static: reports clicks, takes tooltips
inline constexpr uint32_t kPassword = 1u << 18;
}  // namespace ControlStyle

struct ControlTemplate {
  ControlKind kind;
  int id;            // 0 or -1 for controls the program never addresses
  const char* text;  // Windows-1250 bytes; for combo boxes the items, separated by '\n'
  int x, y, cx, cy;  // dialog units
  uint32_t style;
  int iconId = 0;  // IconStatic: the icon resource shown at first
};

// Style bits of the dialog window.
namespace DialogStyle {
inline constexpr uint32_t kSysMenu = 1u << 0;
inline constexpr uint32_t kMinimizeBox = 1u << 1;
inline constexpr uint32_t kMaximizeBox = 1u << 2;
inline constexpr uint32_t kModalFrame = 1u << 3;
inline constexpr uint32_t kChild = 1u << 4;  // a page inside another window, no frame
}  // namespace DialogStyle

struct DialogTemplate {
  int id;
  const char* caption;   // Windows-1250 bytes
  const char* fontName;  // the template's font; absent fonts fall back to the desktop's UI font
  int fontPointSize;
  int cx, cy;  // dialog units
  uint32_t style;
  std::span<const ControlTemplate> controls;
};
