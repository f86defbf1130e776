#include "match/match_clock.h"

#include <cstring>
#include <ctime>

namespace {

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

LocalTime FromTm(const std::tm& tm) {
  LocalTime time{};
  time.wYear = static_cast<uint16_t>(tm.tm_year + 1900);
  time.wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
  time.wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  time.wDay = static_cast<uint16_t>(tm.tm_mday);
  time.wHour = static_cast<uint16_t>(tm.tm_hour);
  time.wMinute = static_cast<uint16_t>(tm.tm_min);
  time.wSecond = static_cast<uint16_t>(tm.tm_sec);
  time.wMilliseconds = 0;
  return time;
}

bool IsSet(const LocalTime& time) { return time.wYear >= 1900; }

bool SameTime(const LocalTime& a, const LocalTime& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The record's start time as a seconds count: the exact count Start made it
// from while the record still holds that start time, else its conversion.
std::optional<int64_t> StartSeconds(const MatchState& state, const StartCount& start) {
  if (start.seconds && SameTime(start.startTime, state.startTime)) return start.seconds;
  return LocalTimeToSeconds(state.startTime);
}

}  // namespace

ClockSource::~ClockSource() = default;

std::optional<int64_t> ClockSource::NowSeconds() const { return LocalTimeToSeconds(Now()); }

LocalTime SystemClock::Now() const {
  // localtime_r need not read TZ itself; tzset is cheap once TZ is known.
  tzset();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm tm{};
  if (localtime_r(&now.tv_sec, &tm) == nullptr) return LocalTime{};
  return FromTm(tm);
}

std::optional<int64_t> SystemClock::NowSeconds() const {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec);
}

std::optional<int64_t> LocalTimeToSeconds(const LocalTime& time) {
  if (!IsSet(time)) return 0;
  if (time.wYear < 1970 || !InRange(time.wMonth, 1, 12) || !InRange(time.wDay, 1, 31) ||
      !InRange(time.wHour, 0, 23) || !InRange(time.wMinute, 0, 59) ||
      !InRange(time.wSecond, 0, 59)) {
    return std::nullopt;
  }
  std::tm tm{};
  tm.tm_year = time.wYear - 1900;
  tm.tm_mon = time.wMonth - 1;
  tm.tm_mday = time.wDay;
  tm.tm_hour = time.wHour;
  tm.tm_min = time.wMinute;
  tm.tm_sec = time.wSecond;
  tm.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&tm);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<int64_t>(seconds);
}

std::optional<LocalTime> SecondsToLocalTime(int64_t seconds) {
  static_assert(sizeof(std::time_t) == sizeof(int64_t), "needs a 64-bit time_t");
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
  // The calendar fields are 16-bit: a year the record cannot hold is as
  // unrepresentable as one the library refuses.
  if (tm.tm_year + 1900L < 0 || tm.tm_year + 1900L > 65535) return std::nullopt;
  return FromTm(tm);
}

void StartClock(MatchState& state, StartCount& start, const ClockSource& clock) {
  state.runFlag = 1;
  const std::optional<int64_t> now = clock.NowSeconds();
  if (!now) return;
  int64_t seconds = 0;
  // An elapsed count from a damaged file may be far out of range; an overflow
  // counts as a start time that cannot be computed.
  if (__builtin_sub_overflow(*now, state.elapsedSeconds, &seconds)) return;
  if (const std::optional<LocalTime> local = SecondsToLocalTime(seconds)) {
    state.startTime = *local;
    start.startTime = *local;
    start.seconds = seconds;
  }
}

void PauseClock(MatchState& state) { state.runFlag = 0; }

void ResetClock(MatchState& state) { state.elapsedSeconds = 0; }

void SetClock(MatchState& state, int32_t hours, int32_t minutes, int32_t seconds) {
  state.elapsedSeconds = int64_t{hours} * 3600 + int64_t{minutes} * 60 + int64_t{seconds};
}

void DisplayTick(MatchState& state, const StartCount& start, const ClockSource& clock) {
  const std::optional<int64_t> now = clock.NowSeconds();
  const std::optional<int64_t> startSeconds = StartSeconds(state, start);
  if (state.runFlag == 1 && now && startSeconds && IsSet(state.startTime)) {
    int64_t elapsed = 0;
    if (!__builtin_sub_overflow(*now, *startSeconds, &elapsed)) state.elapsedSeconds = elapsed;
  }
  if (state.elapsedSeconds < 0) state.elapsedSeconds = 0;
}
