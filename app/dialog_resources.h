#pragma once

#include "platform/ui/dialog_template.h"

// The program's two dialogs and the numbers they are addressed by. Control ids,
// icon numbers and the system command are shared with the files and tests that
// drive the windows, so they keep their historic values.

namespace KelvoIds {
// Dialogs.
inline constexpr int kMainDialog = 102;
inline constexpr int kConfigDialog = 130;

// Icons.
inline constexpr int kAppIcon = 128;
inline constexpr int kLinkNotFullIcon = 134;
inline constexpr int kLinkFullIcon = 244;

// Main dialog controls.
inline constexpr int kStart = 1064;
inline constexpr int kPause = 1067;
inline constexpr int kReset = 1065;
inline constexpr int kLargeClock = 1093;
inline constexpr int kSmallClock = 1094;
inline constexpr int kTimeFormat = 1092;
inline constexpr int kHours = 1088;
inline constexpr int kMinutes = 1089;
inline constexpr int kSeconds = 1090;
inline constexpr int kSet = 1091;
inline constexpr int kTeam1 = 1072;
inline constexpr int kTeam2 = 1073;
inline constexpr int kScore1 = 1095;
inline constexpr int kScore2 = 1096;
inline constexpr int kStatusIcon = 1033;

// Configuration dialog rows: row r (0 to 3) uses base + r.
inline constexpr int kPanelEnableBase = 1221;
inline constexpr int kPanelAddressBase = 1201;
inline constexpr int kPanelPortsBase = 1211;

// The window menu's "Configuration" command; commands 16 to 31 all open it.
inline constexpr int kConfigurationCommand = 16;
}  // namespace KelvoIds

extern const DialogTemplate kMainDialogTemplate;
extern const DialogTemplate kConfigDialogTemplate;

// Registers the icons' Qt resources; safe to call more than once. The icons
// live in a static library, so nothing else would pull them into the program.
void InitKelvoIcons();
