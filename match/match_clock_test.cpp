#include "match/match_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <ostream>
#include <string>

namespace {

LocalTime At(int year, int month, int day, int hour, int minute, int second) {
  LocalTime time{};
  time.wYear = static_cast<uint16_t>(year);
  time.wMonth = static_cast<uint16_t>(month);
  time.wDay = static_cast<uint16_t>(day);
  time.wHour = static_cast<uint16_t>(hour);
  time.wMinute = static_cast<uint16_t>(minute);
  time.wSecond = static_cast<uint16_t>(second);
  return time;
}

LocalTime WithDayOfWeek(LocalTime time, int dayOfWeek) {
  time.wDayOfWeek = static_cast<uint16_t>(dayOfWeek);
  return time;
}

bool SameTime(const LocalTime& a, const LocalTime& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek &&
         a.wDay == b.wDay && a.wHour == b.wHour && a.wMinute == b.wMinute &&
         a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

std::string Show(const LocalTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u dow %u", unsigned{t.wYear},
                unsigned{t.wMonth}, unsigned{t.wDay}, unsigned{t.wHour}, unsigned{t.wMinute},
                unsigned{t.wSecond}, unsigned{t.wMilliseconds}, unsigned{t.wDayOfWeek});
  return text;
}

// The one seam: a clock the test sets by hand.
class FixedClock final : public ClockSource {
 public:
  LocalTime Now() const override { return m_now; }
  void Set(const LocalTime& now) { m_now = now; }

 private:
  LocalTime m_now{};
};

// A clock set to a moment on the seconds scale, as the system clock knows it:
// unambiguous in the hour repeated when daylight saving ends.
class MomentClock final : public ClockSource {
 public:
  explicit MomentClock(int64_t seconds) : m_seconds(seconds) {}
  LocalTime Now() const override { return SecondsToLocalTime(m_seconds).value(); }
  std::optional<int64_t> NowSeconds() const override { return m_seconds; }

 private:
  int64_t m_seconds;
};

class MatchClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Central Europe: daylight saving from the last Sunday of March to the
    // last Sunday of October, at 02:00 and 03:00 local time.
    setenv("TZ", "Europe/Prague", 1);
    tzset();
  }

  MatchState m_state{};
  StartCount m_start;
  FixedClock m_clock;
};

// Start moves the start time back by the elapsed seconds, and a later tick
// counts true seconds from there, across midnight and daylight-saving changes.
TEST_F(MatchClockTest, StartThenTickCountsOn) {
  struct Case {
    const char* what;
    int64_t elapsed;
    LocalTime startAt;
    LocalTime expectedStart;
    LocalTime tickAt;
    int64_t expectedElapsed;
  };
  const Case cases[] = {
      {"from zero", 0, At(2024, 6, 10, 10, 0, 0), WithDayOfWeek(At(2024, 6, 10, 10, 0, 0), 1),
       At(2024, 6, 10, 10, 0, 5), 5},
      {"continues a count", 125, At(2024, 6, 10, 12, 0, 0),
       WithDayOfWeek(At(2024, 6, 10, 11, 57, 55), 1), At(2024, 6, 10, 12, 0, 1), 126},
      {"start time on the Sunday before", 60, At(2024, 6, 10, 0, 0, 30),
       WithDayOfWeek(At(2024, 6, 9, 23, 59, 30), 0), At(2024, 6, 10, 0, 0, 31), 61},
      {"into summer time", 0, At(2024, 3, 31, 1, 59, 50),
       WithDayOfWeek(At(2024, 3, 31, 1, 59, 50), 0), At(2024, 3, 31, 3, 0, 5), 15},
      {"start time before the spring change", 3600, At(2024, 3, 31, 3, 30, 0),
       WithDayOfWeek(At(2024, 3, 31, 1, 30, 0), 0), At(2024, 3, 31, 3, 30, 0), 3600},
      {"into winter time", 0, At(2024, 10, 26, 23, 0, 0),
       WithDayOfWeek(At(2024, 10, 26, 23, 0, 0), 6), At(2024, 10, 27, 4, 0, 0), 6 * 3600},
      {"over a year end", 10, At(2025, 1, 1, 0, 0, 5),
       WithDayOfWeek(At(2024, 12, 31, 23, 59, 55), 2), At(2025, 1, 1, 0, 0, 6), 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MatchState state{};
    StartCount start;
    state.elapsedSeconds = c.elapsed;
    m_clock.Set(c.startAt);
    StartClock(state, start, m_clock);
    EXPECT_EQ(+state.runFlag, 1);
    EXPECT_TRUE(SameTime(state.startTime, c.expectedStart))
        << Show(state.startTime) << " instead of " << Show(c.expectedStart);

    m_clock.Set(c.tickAt);
    DisplayTick(state, start, m_clock);
    EXPECT_EQ(+state.elapsedSeconds, c.expectedElapsed);
  }
}

// A clock running into the hour that repeats when daylight saving ends keeps
// counting true seconds through both passes of that hour.
TEST_F(MatchClockTest, RunsThroughRepeatedHour) {
  const int64_t start = 1729987190;  // 2024-10-27 01:59:50 summer time
  StartClock(m_state, m_start, MomentClock(start));
  ASSERT_EQ(m_state.startTime.wHour, 1);
  for (int64_t later : {int64_t{15}, int64_t{1800}, int64_t{3600 + 20}, int64_t{2 * 3600 + 5}}) {
    DisplayTick(m_state, m_start, MomentClock(start + later));
    EXPECT_EQ(+m_state.elapsedSeconds, later);
  }
}

// A clock started or resumed inside the hour that repeats when daylight saving
// ends (02:00-03:00 on the last Sunday of October) counts true seconds in
// either pass of that hour, whichever pass the C library's previous
// conversion leans to.
TEST_F(MatchClockTest, StartOrResumeInRepeatedHourCountsTrueSeconds) {
  constexpr int64_t kFirstPass0230 = 1729989000;              // 2024-10-27 02:30 summer time
  constexpr int64_t kSecondPass0230 = kFirstPass0230 + 3600;  // 02:30 again, winter time
  struct Case {
    const char* what;
    int64_t now;
    int64_t elapsed;
  };
  const Case cases[] = {
      {"start in the first pass", kFirstPass0230, 0},
      {"start in the second pass", kSecondPass0230, 0},
      {"resume in the first pass", kFirstPass0230 + 1200, 1200},
      {"resume in the second pass", kSecondPass0230 + 1200, 1200},
      {"resume in the second pass, start time in the first", kSecondPass0230 - 1200, 2400},
  };
  // A conversion in summer time and one in winter time leave the library
  // leaning to either pass for the next ambiguous one.
  const LocalTime leans[] = {At(2024, 10, 27, 1, 0, 0), At(2024, 10, 27, 4, 0, 0)};
  for (const Case& c : cases) {
    for (const LocalTime& lean : leans) {
      SCOPED_TRACE(std::string(c.what) + ", leaning from " + Show(lean));
      MatchState state{};
      StartCount start;
      state.elapsedSeconds = c.elapsed;
      StartClock(state, start, MomentClock(c.now));
      // The record keeps the local calendar time, as the file and packet expect.
      ASSERT_EQ(state.startTime.wHour, 2);
      ASSERT_EQ(state.startTime.wMinute, 30);
      for (int64_t later : {int64_t{5}, int64_t{1800}, int64_t{3600 + 5}}) {
        (void)LocalTimeToSeconds(lean);
        DisplayTick(state, start, MomentClock(c.now + later));
        EXPECT_EQ(+state.elapsedSeconds, c.elapsed + later) << later << " s after Start";
      }
    }
  }
}

// The exact start count stands only for the start time it was made for: a
// start time that reaches the record otherwise (loading the file) counts as
// stored.
TEST_F(MatchClockTest, StartTimeFromElsewhereCountsAsStored) {
  m_clock.Set(At(2024, 6, 10, 10, 0, 0));
  StartClock(m_state, m_start, m_clock);
  m_state.startTime = At(2024, 6, 10, 9, 0, 0);
  m_clock.Set(At(2024, 6, 10, 10, 0, 5));
  DisplayTick(m_state, m_start, m_clock);
  EXPECT_EQ(+m_state.elapsedSeconds, 3605);
}

// Pausing freezes the count of the last tick, however long the pause lasts,
// and the next Start continues from it.
TEST_F(MatchClockTest, PauseFreezesAndStartContinues) {
  m_clock.Set(At(2024, 6, 10, 10, 0, 0));
  StartClock(m_state, m_start, m_clock);
  m_clock.Set(At(2024, 6, 10, 10, 0, 42));
  DisplayTick(m_state, m_start, m_clock);
  PauseClock(m_state);
  EXPECT_EQ(+m_state.runFlag, 0);

  m_clock.Set(At(2024, 6, 10, 11, 30, 0));
  DisplayTick(m_state, m_start, m_clock);
  EXPECT_EQ(+m_state.elapsedSeconds, 42);

  StartClock(m_state, m_start, m_clock);
  m_clock.Set(At(2024, 6, 10, 11, 30, 3));
  DisplayTick(m_state, m_start, m_clock);
  EXPECT_EQ(+m_state.elapsedSeconds, 45);
}

// Reset zeroes the count but leaves the clock running from its old start, so
// the next tick shows the wall-clock difference again; only Start moves it.
TEST_F(MatchClockTest, ResetTouchesOnlyTheCount) {
  m_clock.Set(At(2024, 6, 10, 10, 0, 0));
  StartClock(m_state, m_start, m_clock);
  const LocalTime start = m_state.startTime;
  m_state.elapsedSeconds = 77;
  ResetClock(m_state);
  EXPECT_EQ(+m_state.elapsedSeconds, 0);
  EXPECT_EQ(+m_state.runFlag, 1);
  EXPECT_TRUE(SameTime(m_state.startTime, start));
}

// Set takes its three values as they are, widened with their sign.
TEST_F(MatchClockTest, SetComputesSecondsAsGiven) {
  struct Case {
    int32_t h, m, s;
    int64_t expected;
  };
  // clang-format off
  const Case cases[] = {
      {1, 2, 3, 3723},
      {23, 999, 999, 23 * 3600 + 999 * 60 + 999},
      {0, 0, 0, 0},
      {0, 0, -5, -5},
      {std::numeric_limits<int32_t>::max(), 0, 0, int64_t{std::numeric_limits<int32_t>::max()} * 3600},
  };
  // clang-format on
  for (const Case& c : cases) {
    m_state.runFlag = 1;
    m_state.startTime = At(2024, 6, 10, 10, 0, 0);
    SetClock(m_state, c.h, c.m, c.s);
    EXPECT_EQ(+m_state.elapsedSeconds, c.expected) << c.h << " " << c.m << " " << c.s;
    EXPECT_EQ(+m_state.runFlag, 1);
    EXPECT_EQ(m_state.startTime.wHour, 10);
  }
}

// A negative count is cleared by the next tick even while the clock is stopped.
TEST_F(MatchClockTest, NegativeCountBecomesZeroWhileStopped) {
  m_state.elapsedSeconds = -300;
  m_clock.Set(At(2024, 6, 10, 10, 0, 0));
  DisplayTick(m_state, m_start, m_clock);
  EXPECT_EQ(+m_state.elapsedSeconds, 0);
  EXPECT_EQ(+m_state.runFlag, 0);
}

// A wall clock set back before the start time shows 0 until it passes the
// start time again.
TEST_F(MatchClockTest, WallClockBeforeStartShowsZero) {
  m_clock.Set(At(2024, 6, 10, 10, 0, 0));
  StartClock(m_state, m_start, m_clock);
  m_clock.Set(At(2024, 6, 10, 9, 0, 0));
  DisplayTick(m_state, m_start, m_clock);
  EXPECT_EQ(+m_state.elapsedSeconds, 0);
  m_clock.Set(At(2024, 6, 10, 10, 0, 9));
  DisplayTick(m_state, m_start, m_clock);
  EXPECT_EQ(+m_state.elapsedSeconds, 9);
}

// Only a run flag of exactly 1 runs the clock.
TEST_F(MatchClockTest, OtherRunFlagValuesCountAsStopped) {
  m_state.startTime = At(2024, 6, 10, 10, 0, 0);
  m_state.elapsedSeconds = 12;
  m_clock.Set(At(2024, 6, 10, 10, 5, 0));
  for (int32_t flag : {0, 2, -1}) {
    m_state.runFlag = flag;
    DisplayTick(m_state, m_start, m_clock);
    EXPECT_EQ(+m_state.elapsedSeconds, 12) << flag;
  }
}

// A running clock whose start time is missing or unconvertible (only a damaged
// file can cause it) keeps its count instead of jumping by decades.
TEST_F(MatchClockTest, BadStartTimeKeepsCount) {
  const LocalTime bad[] = {LocalTime{}, At(1950, 6, 10, 10, 0, 0), At(2024, 13, 1, 0, 0, 0),
                           At(2024, 6, 10, 24, 0, 0)};
  m_clock.Set(At(2024, 6, 10, 10, 0, 0));
  for (const LocalTime& start : bad) {
    SCOPED_TRACE(Show(start));
    m_state.runFlag = 1;
    m_state.startTime = start;
    m_state.elapsedSeconds = 33;
    DisplayTick(m_state, m_start, m_clock);
    EXPECT_EQ(+m_state.elapsedSeconds, 33);
  }
}

// An elapsed count far out of range cannot give a start time: the clock still
// runs and the old start time stays.
TEST_F(MatchClockTest, StartWithHugeCountKeepsOldStartTime) {
  m_clock.Set(At(2024, 6, 10, 10, 0, 0));
  for (int64_t elapsed : {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                          int64_t{1} << 60}) {
    m_state.runFlag = 0;
    m_state.startTime = At(2020, 1, 2, 3, 4, 5);
    m_state.elapsedSeconds = elapsed;
    StartClock(m_state, m_start, m_clock);
    EXPECT_EQ(+m_state.runFlag, 1);
    EXPECT_TRUE(SameTime(m_state.startTime, At(2020, 1, 2, 3, 4, 5))) << Show(m_state.startTime);
  }
}

// Local time to seconds: no time set gives 0, fields out of range give
// nothing, and a valid time gives its UTC-based count.
TEST_F(MatchClockTest, LocalTimeToSecondsTable) {
  struct Case {
    const char* what;
    LocalTime time;
    std::optional<int64_t> expected;
  };
  const Case cases[] = {
      {"all zero", LocalTime{}, 0},
      {"year 1899", At(1899, 13, 40, 99, 99, 99), 0},
      {"year 1900", At(1900, 1, 1, 0, 0, 0), std::nullopt},
      {"year 1969", At(1969, 12, 31, 23, 0, 0), std::nullopt},
      {"month 0", At(2024, 0, 1, 0, 0, 0), std::nullopt},
      {"month 13", At(2024, 13, 1, 0, 0, 0), std::nullopt},
      {"day 0", At(2024, 1, 0, 0, 0, 0), std::nullopt},
      {"day 32", At(2024, 1, 32, 0, 0, 0), std::nullopt},
      {"hour 24", At(2024, 1, 1, 24, 0, 0), std::nullopt},
      {"minute 60", At(2024, 1, 1, 0, 60, 0), std::nullopt},
      {"second 60", At(2024, 1, 1, 0, 0, 60), std::nullopt},
      {"summer", At(2024, 6, 10, 10, 0, 0), 1718006400},
      {"winter", At(2024, 1, 15, 12, 30, 0), 1705318200},
      {"31 February counts on into March", At(2024, 2, 31, 0, 0, 0), 1709334000},
      {"day of week and milliseconds ignored",
       [] {
         LocalTime t = At(2024, 6, 10, 10, 0, 0);
         t.wDayOfWeek = 5;
         t.wMilliseconds = 999;
         return t;
       }(),
       1718006400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LocalTimeToSeconds(c.time), c.expected);
  }
}

// Seconds to local time breaks the count down with the day of the week and
// milliseconds 0, and refuses what the record cannot hold.
TEST_F(MatchClockTest, SecondsToLocalTimeTable) {
  const std::optional<LocalTime> summer = SecondsToLocalTime(1718006400);
  ASSERT_TRUE(summer);
  EXPECT_TRUE(SameTime(*summer, WithDayOfWeek(At(2024, 6, 10, 10, 0, 0), 1))) << Show(*summer);

  const std::optional<LocalTime> epoch = SecondsToLocalTime(0);
  ASSERT_TRUE(epoch);
  EXPECT_TRUE(SameTime(*epoch, WithDayOfWeek(At(1970, 1, 1, 1, 0, 0), 4))) << Show(*epoch);

  EXPECT_FALSE(SecondsToLocalTime(std::numeric_limits<int64_t>::max()));
  EXPECT_FALSE(SecondsToLocalTime(std::numeric_limits<int64_t>::min()));
  EXPECT_FALSE(SecondsToLocalTime(int64_t{1} << 50));  // year far beyond 65535
}

// The system clock gives a plausible local time to the whole second.
TEST_F(MatchClockTest, SystemClockGivesWholeSeconds) {
  SystemClock clock;
  const LocalTime now = clock.Now();
  EXPECT_GE(now.wYear, 2024);
  EXPECT_EQ(now.wMilliseconds, 0);
  EXPECT_TRUE(LocalTimeToSeconds(now).has_value());
}

}  // namespace
