#pragma once

#include <cstdint>
#include <optional>

#include "journal/journal_record.h"
#include "journal/journal_recovery.h"

class EventLog;
class QWidget;

// A match found in the journal after a run that did not end normally, with
// the operator's choice of what to do with it.
struct PendingRecovery {
  JournalEntry entry;
  RecoveryChoice choice = RecoveryChoice::Discard;
};

// Reads the journal beside KelvoSC.cfg in the working folder. A damaged one is
// logged and left alone; a valid one newer than KelvoSC.cfg means the last run
// did not end normally, and the operator is asked once, before any packet
// leaves: continue the clock, hold it, or discard the journal's match. The
// choice is logged. Nothing is asked (and nothing returned) otherwise, and
// nothing is returned when the box was ended unanswered (rejected).
std::optional<PendingRecovery> AskForRecovery(QWidget* parent, EventLog& log, int64_t nowSeconds);
