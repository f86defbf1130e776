#include "journal/journal_recovery.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <limits>

#include "match/match_clock.h"

namespace {

// A journal may come from a damaged disk or a foreign hand: its counts are
// taken as they are, and the arithmetic must not overflow on any of them.
int64_t SecondsBetween(int64_t from, int64_t to) {
  int64_t difference = 0;
  if (__builtin_sub_overflow(to, from, &difference)) {
    difference = to > from ? std::numeric_limits<int64_t>::max() : 0;
  }
  return difference < 0 ? 0 : difference;
}

int64_t ElapsedOf(const JournalEntry& entry) {
  int64_t elapsed = 0;
  std::memcpy(&elapsed, entry.state.data() + offsetof(MatchState, elapsedSeconds), sizeof elapsed);
  return elapsed < 0 ? 0 : elapsed;
}

}  // namespace

RecoveryOffer MakeRecoveryOffer(const JournalEntry& entry, int64_t nowSeconds) {
  RecoveryOffer offer;
  offer.clockRan = entry.RunFlag() == 1;
  if (!offer.clockRan) {
    offer.heldSeconds = ElapsedOf(entry);
    offer.continuedSeconds = offer.heldSeconds;
    return offer;
  }
  offer.heldSeconds = SecondsBetween(entry.startCount, entry.wallSeconds);
  offer.continuedSeconds = SecondsBetween(entry.startCount, nowSeconds);
  return offer;
}

std::optional<int64_t> ApplyRecovery(const JournalEntry& entry, RecoveryChoice choice,
                                     int64_t nowSeconds, MatchState& state) {
  if (choice == RecoveryChoice::Discard) return std::nullopt;
  const RecoveryOffer offer = MakeRecoveryOffer(entry, nowSeconds);
  entry.CopyStateTo(state);
  if (choice == RecoveryChoice::Continue && offer.clockRan) {
    state.runFlag = 1;
    state.elapsedSeconds = offer.continuedSeconds;
    // A start count the C library cannot break down keeps the image's own
    // start time, as a failed Start does.
    if (const std::optional<LocalTime> start = SecondsToLocalTime(entry.startCount))
      state.startTime = *start;
    return entry.startCount;
  }
  state.runFlag = 0;
  state.elapsedSeconds = offer.heldSeconds;
  return std::nullopt;
}

bool JournalIsNewerThan(const JournalEntry& entry, const std::string& matchFilePath) {
  struct stat info {};
  if (stat(matchFilePath.c_str(), &info) != 0) return true;
  const int64_t fileSeconds = info.st_mtim.tv_sec;
  const int64_t fileMillis = info.st_mtim.tv_nsec / 1000000;
  if (entry.wallSeconds != fileSeconds) return entry.wallSeconds > fileSeconds;
  return static_cast<int64_t>(entry.wallMillis) > fileMillis;
}
