/*
 * Holds the program's two dialogs as constant tables that the dialog classes are built from: each
 * control entry gives its kind, id, text, position and size in dialog units, and style flags, and
 * the main entry may add an icon number. An entry's place in its table is its window and tab
 * order, which the enabling walks, the accessible names and the tab-order tests all rely on.
 * Static labels carry id -1 and are found by their text. InitKelvoIcons registers the icon
 * resources once.
 */
#include "app/dialog_resources.h"

#include <QtGlobal>

namespace {

using namespace ControlStyle;
using namespace KelvoIds;

// Buttons only take Tab focus; entries add a border and horizontal scrolling, so text wider than
// the box scrolls instead of being refused.
constexpr uint32_t kButton = kTabStop;
constexpr uint32_t kEntry = kBorder | kAutoHScroll | kTabStop;

// Template order is window order and tab order: the enabling walk from the
// time format combo to the Set button, and from team 1 to team 2, relies on it.
const ControlTemplate kMainControls[] = {
    {ControlKind::PushButton, kStart, "Start", 10, 10, 40, 15, kButton},
    {ControlKind::PushButton, kPause, "Pause", 60, 10, 40, 15, kButton},
    {ControlKind::PushButton, kReset, "Reset", 110, 10, 40, 15, kButton},
    {ControlKind::Static, kLargeClock, "Static", 10, 35, 140, 20, kCenter},
    {ControlKind::Static, kSmallClock, "Static", 10, 60, 140, 10, kCenter},
    {ControlKind::ComboBox, kTimeFormat, "HH:MM:SS\nMM:SS\nHH:MM (':' flash)\nMM' (' flash)", 165,
     15, 130, 155, kDropDownList | kVScroll | kTabStop},
    {ControlKind::GroupBox, -1, "Time Format", 160, 5, 140, 60, 0},
    {ControlKind::Static, -1, "HH", 165, 30, 25, 8, kCenter},
    {ControlKind::Edit, kHours, "", 165, 40, 25, 14, kEntry},
    {ControlKind::Static, -1, "MM", 195, 30, 25, 8, kCenter},
    {ControlKind::Edit, kMinutes, "", 195, 40, 25, 14, kEntry},
    {ControlKind::Static, -1, "SS", 225, 30, 25, 8, kCenter},
    {ControlKind::Edit, kSeconds, "", 225, 40, 25, 14, kEntry},
    {ControlKind::PushButton, kSet, "Set", 260, 40, 35, 15, kButton},
    {ControlKind::GroupBox, -1, "Score", 5, 70, 295, 60, 0},
    {ControlKind::Static, -1, "Team 1", 11, 80, 24, 8, 0},
    {ControlKind::Static, -1, "Team 2", 160, 80, 24, 8, 0},
    {ControlKind::Edit, kTeam1, "", 11, 90, 134, 14, kEntry},
    {ControlKind::Edit, kTeam2, "", 160, 90, 135, 14, kEntry},
    {ControlKind::Edit, kScore1, "", 101, 110, 44, 14, kEntry},
    {ControlKind::Edit, kScore2, "", 160, 110, 45, 14, kEntry},
    {ControlKind::Static, -1, ":", 151, 114, 8, 8, 0},
    {ControlKind::IconStatic, kStatusIcon, "", 305, 10, 20, 20, kNotify, kLinkNotFullIcon},
};

// The configuration's edits have no border flag, unlike the main window's entries.
constexpr uint32_t kCfgEntry = kAutoHScroll | kTabStop;
constexpr uint32_t kCheck = kTabStop;

// Tab runs as the test expects: OK, then each row's address and socket, then the check boxes for
// rows 2 to 4 and last row 1's. The OK button has id 1, which the tests reach as IDOK. The
// "Socket" label precedes its field, while "Network address" and "Enable" follow theirs.
const ControlTemplate kConfigControls[] = {
    {ControlKind::DefPushButton, 1, "OK", 125, 107, 50, 14, kTabStop},
    {ControlKind::Edit, kPanelAddressBase + 0, "", 40, 20, 180, 14, kCfgEntry},
    {ControlKind::GroupBox, -1, "", 5, 0, 290, 100, 0},
    {ControlKind::Static, -1, "Socket", 230, 10, 24, 8, 0},
    {ControlKind::Edit, kPanelPortsBase + 0, "", 230, 20, 55, 14, kCfgEntry},
    {ControlKind::Edit, kPanelAddressBase + 1, "", 40, 39, 180, 14, kCfgEntry},
    {ControlKind::Edit, kPanelPortsBase + 1, "", 230, 39, 55, 14, kCfgEntry},
    {ControlKind::Edit, kPanelAddressBase + 2, "", 40, 59, 180, 14, kCfgEntry},
    {ControlKind::Edit, kPanelPortsBase + 2, "", 230, 59, 55, 14, kCfgEntry},
    {ControlKind::Edit, kPanelAddressBase + 3, "", 40, 79, 180, 14, kCfgEntry},
    {ControlKind::Edit, kPanelPortsBase + 3, "", 230, 79, 55, 14, kCfgEntry},
    {ControlKind::Static, -1, "Network address", 40, 10, 54, 8, 0},
    {ControlKind::Static, -1, "Enable", 10, 10, 23, 8, 0},
    {ControlKind::CheckBox, kPanelEnableBase + 1, "", 10, 42, 16, 8, kCheck},
    {ControlKind::CheckBox, kPanelEnableBase + 2, "", 10, 62, 16, 8, kCheck},
    {ControlKind::CheckBox, kPanelEnableBase + 3, "", 10, 82, 16, 8, kCheck},
    {ControlKind::CheckBox, kPanelEnableBase + 0, "", 10, 23, 16, 8, kCheck},
};

}  // namespace

// "MS Shell Dlg" does not exist here; the platform layer falls back to the
// desktop's UI font at the same point size for the dialog units.
const DialogTemplate kMainDialogTemplate = {
    KelvoIds::kMainDialog,
    "Kelvo & score",
    "MS Shell Dlg",
    8,
    332,
    141,
    DialogStyle::kSysMenu | DialogStyle::kMinimizeBox | DialogStyle::kModalFrame,
    kMainControls,
};

// Unlike the main window, this dialog has no minimize box.
const DialogTemplate kConfigDialogTemplate = {
    KelvoIds::kConfigDialog,
    "Configuration",
    "MS Shell Dlg",
    8,
    302,
    128,
    DialogStyle::kSysMenu | DialogStyle::kModalFrame,
    kConfigControls,
};

// The function-local static's initializer runs exactly once, even if calls race, so
// Q_INIT_RESOURCE is not repeated; the cast to void only marks the flag as deliberately unused.
void InitKelvoIcons() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(icons);
    return true;
  }();
  (void)registered;
}
