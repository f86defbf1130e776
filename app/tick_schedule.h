#pragma once

// The program's main loop is two window timers of the main dialog.
//
// Timer 2 (200 ms): the display tick (elapsed time from the wall clock, both
// clock texts), then the state packet to every connected panel. Edits of names,
// scores and the time format reach the panels only through this send.
//
// Timer 1 (500 ms): the link check: level, title and icon, and the reconnect
// sweep while the level is below full. The configuration run stops it while
// its dialog is open.
inline constexpr int kLinkTimerId = 1;
inline constexpr int kLinkTimerMs = 500;
inline constexpr int kDisplayTimerId = 2;
inline constexpr int kDisplayTimerMs = 200;
