#pragma once

#include <cstdint>

// Numbers that dialogs, controls and callers share. They keep the values the
// original platform documents, since dialogs and the data-exchange engine are
// written in terms of them.

// Command ids of the standard buttons and of the Enter and Esc keys.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Notification codes delivered with a control id to a dialog's routing point.
inline constexpr int BN_CLICKED = 0;             // user click of a button, check or radio
inline constexpr int CBN_SELCHANGE = 1;          // user changed a combo box selection
inline constexpr int CBN_EDITCHANGE = 5;         // user changed a combo box's edit field
inline constexpr int EN_KILLFOCUS = 0x0200;      // an edit lost the keyboard focus
inline constexpr int EN_CHANGE = 0x0300;         // an edit's text changed (also by the program)
inline constexpr int DTN_DATETIMECHANGE = -759;  // a date-time picker's date changed

// The codes the original platform sends as a notification message (to
// OnNotify) are negative; the others come as commands (to OnCommand).
constexpr bool IsNotifyCode(int code) { return code < 0; }

// The first message number that is private to a program.
inline constexpr uint32_t WM_USER = 0x0400;
