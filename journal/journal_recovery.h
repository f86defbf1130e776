#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "journal/journal_record.h"
#include "match/match_state.h"

// What the operator may do with the match a journal holds after a run that
// did not end normally.
enum class RecoveryChoice {
  Continue,  // the match as it stood, the clock counting on from its true start
  Hold,      // the match as it stood, the clock stopped at the journal's time
  Discard,   // start from KelvoSC.cfg as after a normal end
};

// The two clock values the operator chooses between.
struct RecoveryOffer {
  bool clockRan = false;         // the clock ran when the journal was written
  int64_t heldSeconds = 0;       // match time at the journal's time
  int64_t continuedSeconds = 0;  // match time now, had the program never stopped
};

// The offer of a journal at `nowSeconds` (a seconds count). A stopped clock
// offers its elapsed seconds both ways; a running one counts from the
// journal's start count. Negative results read 0, as on the clock.
[[nodiscard]] RecoveryOffer MakeRecoveryOffer(const JournalEntry& entry, int64_t nowSeconds);

// Replaces `state` with the journal's match for Continue and Hold; Discard
// leaves it alone. Continue with a running clock sets the run flag and the
// start time (the local time of the start count) so that the display tick
// counts on; the start count to keep beside the record is returned. Hold, and
// a clock that was stopped anyway, give a stopped clock at the held time and
// nothing.
std::optional<int64_t> ApplyRecovery(const JournalEntry& entry, RecoveryChoice choice,
                                     int64_t nowSeconds, MatchState& state);

// Whether the journal tells of a run that did not end normally: a normal end
// saves KelvoSC.cfg after the journal's last state and then removes the
// journal, so a journal that a failed removal left behind is older than the
// file. A missing or unreadable file counts as older. Equal times go to the file.
[[nodiscard]] bool JournalIsNewerThan(const JournalEntry& entry, const std::string& matchFilePath);
