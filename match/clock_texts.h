#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The time formats of the large clock text, equal to the index of the item in
// the main dialog's format combo box.
enum class TimeFormatIndex : int32_t {
  HoursMinutesSeconds = 0,  // "HH:MM:SS", hours not wrapped
  MinutesSeconds = 1,       // "MM:SS", total minutes
  HoursMinutesFlash = 2,    // "HH:MM", the colon blinking
  MinutesFlash = 3,         // "MM'", the apostrophe blinking
};

struct ClockTexts {
  // Hours of the day, minutes and seconds; wraps at 24 hours.
  std::string small;
  // The large text in the chosen format; none for a format outside 0 to 3,
  // in which case the large display keeps what it showed before.
  std::optional<std::string> large;
};

// Both clock texts for elapsed seconds e (at least 0 after the display tick's
// clamp). Every number printed is the low 32 bits of its quotient, as "%02u".
// The blinking separators show while e is odd and give way to a blank while it
// is even, so they alternate once a second while the clock runs.
ClockTexts FormatClockTexts(int64_t elapsedSeconds, int32_t timeFormat);
