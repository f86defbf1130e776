#pragma once

#include <cstdint>
#include <optional>

#include "match/match_state.h"

// The match clock keeps no state of its own: while it runs, the elapsed seconds
// are recomputed on every display tick as the current local time minus the
// stored start time, so late or skipped ticks never make it drift.
//
// Seconds counts are on the C library's time_t scale (seconds since
// 1970-01-01 00:00:00 UTC); local calendar times convert to it and back to the
// whole second, milliseconds dropped.

// Where the clock reads the current local time. The application uses
// SystemClock; tests supply fixed times.
class ClockSource {
 public:
  virtual ~ClockSource();
  virtual LocalTime Now() const = 0;
  // The current time as a seconds count. By default Now() converted, which in
  // the hour repeated when daylight saving ends may be either of two moments;
  // a source that knows the true count gives it here.
  virtual std::optional<int64_t> NowSeconds() const;
};

// The system's local time of day, milliseconds dropped.
class SystemClock final : public ClockSource {
 public:
  LocalTime Now() const override;
  // The system's own count, exact in the repeated hour as well.
  std::optional<int64_t> NowSeconds() const override;
};

// Local calendar time to seconds count. A year below 1900 means "no time set"
// and gives 0. Fields out of range (a year from 1900 to 1969, month 1-12,
// day 1-31, hour 0-23, minute and second 0-59), or a time the C library cannot
// represent, give nothing. Daylight saving is decided by the library, so a
// clock running across a change still counts true seconds. Day of week and
// milliseconds are ignored.
std::optional<int64_t> LocalTimeToSeconds(const LocalTime& time);

// Seconds count to local calendar time with milliseconds 0; nothing when the
// C library cannot break the count down.
std::optional<LocalTime> SecondsToLocalTime(int64_t seconds);

// The start time as the seconds count it was computed from, kept in memory
// beside the record for as long as the program runs (the file and the packet
// carry only the local calendar time). In the hour repeated when daylight
// saving ends, a local time names two moments an hour apart, and converting it
// back picks one of them depending on the C library's previous conversion; the
// count names the true one. It stands only while the record still holds the
// start time it was made for: a start time from anywhere else (the file) is
// converted as stored.
struct StartCount {
  LocalTime startTime{};           // the record's start time the count belongs to
  std::optional<int64_t> seconds;  // nothing until the first Start
};

// Start: run flag 1, and the start time moved back by the elapsed seconds so
// that the count continues where it stood; `start` keeps its exact count. When
// the start time cannot be computed, the old one stays, and so does `start`.
void StartClock(MatchState& state, StartCount& start, const ClockSource& clock);

// Pause: run flag 0. The elapsed seconds keep the value of the last display
// tick; they are not recomputed at the moment of pausing.
void PauseClock(MatchState& state);

// Reset: elapsed seconds 0. Run flag and start time stay.
void ResetClock(MatchState& state);

// Set: elapsed seconds = h * 3600 + m * 60 + s in 64-bit arithmetic, values
// taken as they are (minutes and seconds above 59 included). Run flag and start
// time stay.
void SetClock(MatchState& state, int32_t hours, int32_t minutes, int32_t seconds);

// The clock's share of every display tick: while the run flag is exactly 1,
// elapsed seconds = now - start time (the count in `start` when it belongs to
// the record's start time); then a negative count, whatever its origin,
// becomes 0, running or not.
//
// A start time that cannot be converted, or is not set at all, can only come
// from a damaged file (the program stores start times only from successful
// conversions). The tick then keeps the elapsed seconds as they stand rather
// than jumping by decades; the next Start writes a sound start time.
void DisplayTick(MatchState& state, const StartCount& start, const ClockSource& clock);
