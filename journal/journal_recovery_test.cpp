#include "journal/journal_recovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "match/match_clock.h"
#include "match/match_file.h"
#include "match/test_work_folder.h"

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// 2026-12-15 10:00:00 in Prague.
constexpr int64_t kStart = 1797325200;

class FixedClock final : public ClockSource {
 public:
  explicit FixedClock(int64_t now) : m_now(now) {}
  LocalTime Now() const override { return *SecondsToLocalTime(m_now); }
  std::optional<int64_t> NowSeconds() const override { return m_now; }

 private:
  int64_t m_now;
};

JournalEntry Entry(int32_t runFlag, int64_t elapsed, int64_t startCount, int64_t wallSeconds) {
  MatchState state{};
  state.runFlag = runFlag;
  SetTeamName(state.team1, "Home");
  SetTeamName(state.team2, "Away");
  state.score1 = 2;
  state.score2 = 1;
  state.timeFormat = 3;
  state.elapsedSeconds = elapsed;
  JournalEntry entry;
  entry.state = ImageOfState(state);
  entry.startCount = startCount;
  entry.wallSeconds = wallSeconds;
  entry.wallMillis = 400;
  entry.sequence = 9;
  return entry;
}

class JournalRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Prague", 1);
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
};

// The two clock values offered: a running clock counts from its true start,
// to the journal's time (held) or to now (continued); a stopped one offers its
// elapsed seconds both ways. Nothing goes negative or overflows.
TEST_F(JournalRecoveryTest, OfferOfRunningAndStoppedClocks) {
  struct Case {
    const char* what;
    JournalEntry entry;
    int64_t now;
    RecoveryOffer offer;
  };
  const Case cases[] = {
      {"running", Entry(1, 0, kStart, kStart + 3480), kStart + 3723, {true, 3480, 3723}},
      {"stopped", Entry(0, 1500, kStart, kStart + 3480), kStart + 9999, {false, 1500, 1500}},
      {"odd run flag", Entry(2, 1500, kStart, kStart + 3480), kStart + 9999, {false, 1500, 1500}},
      {"stopped, negative", Entry(0, -7, 0, kStart), kStart, {false, 0, 0}},
      {"clock set back", Entry(1, 0, kStart, kStart - 60), kStart - 30, {true, 0, 0}},
      {"extreme counts", Entry(1, 0, kMin, kMax), kMax, {true, kMax, kMax}},
      {"extreme start", Entry(1, 0, kMax, kMin), kMin, {true, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RecoveryOffer offer = MakeRecoveryOffer(c.entry, c.now);
    EXPECT_EQ(offer.clockRan, c.offer.clockRan);
    EXPECT_EQ(offer.heldSeconds, c.offer.heldSeconds);
    EXPECT_EQ(offer.continuedSeconds, c.offer.continuedSeconds);
  }
}

// Continue restores the match running from its true start, so the display
// tick shows the true match time; Hold restores it stopped at the journal's
// time; Discard leaves the record alone.
TEST_F(JournalRecoveryTest, ApplyEachChoice) {
  const JournalEntry entry = Entry(1, 100, kStart, kStart + 3480);
  const int64_t now = kStart + 3723;
  MatchState state{};

  ASSERT_EQ(ApplyRecovery(entry, RecoveryChoice::Continue, now, state),
            std::optional<int64_t>(kStart));
  EXPECT_EQ(state.runFlag, 1);
  EXPECT_EQ(+state.elapsedSeconds, 3723);
  EXPECT_EQ(TeamName(state.team1), "Home");
  EXPECT_EQ(state.score1, 2);
  EXPECT_EQ(state.timeFormat, 3);
  EXPECT_EQ(state.startTime.wYear, 2026);
  EXPECT_EQ(state.startTime.wHour, 10);
  EXPECT_EQ(state.startTime.wMinute, 0);
  DisplayTick(state, StartCount{}, FixedClock(now + 5));
  EXPECT_EQ(+state.elapsedSeconds, 3728);

  std::memset(static_cast<void*>(&state), 0xAB, sizeof state);
  EXPECT_EQ(ApplyRecovery(entry, RecoveryChoice::Hold, now, state), std::nullopt);
  EXPECT_EQ(state.runFlag, 0);
  EXPECT_EQ(+state.elapsedSeconds, 3480);
  EXPECT_EQ(TeamName(state.team2), "Away");
  DisplayTick(state, StartCount{}, FixedClock(now + 5));
  EXPECT_EQ(+state.elapsedSeconds, 3480);

  const Bytes before = ImageOf(state);
  EXPECT_EQ(ApplyRecovery(entry, RecoveryChoice::Discard, now, state), std::nullopt);
  EXPECT_EQ(ImageOf(state), before);

  // A clock that was stopped stays stopped whichever way it is taken.
  EXPECT_EQ(ApplyRecovery(Entry(0, 100, 0, kStart), RecoveryChoice::Continue, now, state),
            std::nullopt);
  EXPECT_EQ(state.runFlag, 0);
  EXPECT_EQ(+state.elapsedSeconds, 100);
}

// A journal counts as the remains of an unfinished run only when it is newer
// than KelvoSC.cfg, to the millisecond; equal times go to the file.
TEST_F(JournalRecoveryTest, NewerThanTheMatchFile) {
  TestWorkFolder folder;
  const JournalEntry entry = Entry(1, 0, kStart, kStart + 3480);  // at .400
  EXPECT_TRUE(JournalIsNewerThan(entry, kMatchStateFileName));

  WriteFile(kMatchStateFileName, Bytes(140, 0));
  struct Case {
    int64_t seconds;
    long nanos;
    bool newer;
  };
  const Case cases[] = {
      {kStart + 3479, 999999999, true},  {kStart + 3480, 399999999, true},
      {kStart + 3480, 400000000, false}, {kStart + 3480, 400999999, false},
      {kStart + 3480, 401000000, false}, {kStart + 3481, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.seconds) + "." + std::to_string(c.nanos));
    const timespec times[2] = {{static_cast<time_t>(c.seconds), c.nanos},
                               {static_cast<time_t>(c.seconds), c.nanos}};
    ASSERT_EQ(utimensat(AT_FDCWD, kMatchStateFileName, times, 0), 0);
    EXPECT_EQ(JournalIsNewerThan(entry, kMatchStateFileName), c.newer);
  }
}

}  // namespace
