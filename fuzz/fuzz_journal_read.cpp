// Any file content either reads as a whole journal that encodes back to exactly
// its bytes, or is refused with a reason and no entry. The recovery arithmetic
// and the event texts cope with whatever counts an entry holds.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_work_folder.h"
#include "journal/event_texts.h"
#include "journal/journal_record.h"
#include "journal/journal_recovery.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The entry the bytes would be if their checksum were right, so that the
// recovery code sees arbitrary counts, not only those of inputs that pass it.
JournalEntry EntryOf(const uint8_t* data) {
  JournalRecord record;
  std::memcpy(&record, data, sizeof record);
  return EntryOfRecord(record);
}

void ExerciseRecovery(const JournalEntry& entry) {
  for (const int64_t now : {entry.wallSeconds, entry.startCount, int64_t{1797325200}}) {
    const RecoveryOffer offer = MakeRecoveryOffer(entry, now);
    Check(offer.heldSeconds >= 0 && offer.continuedSeconds >= 0);
    Check(offer.clockRan == (entry.RunFlag() == 1));
    for (const RecoveryChoice choice :
         {RecoveryChoice::Continue, RecoveryChoice::Hold, RecoveryChoice::Discard}) {
      static MatchState state;
      std::memset(static_cast<void*>(&state), 0, sizeof state);
      const std::optional<int64_t> start = ApplyRecovery(entry, choice, now, state);
      Check(start.has_value() == (choice == RecoveryChoice::Continue && offer.clockRan));
      if (choice != RecoveryChoice::Discard)
        Check(state.elapsedSeconds >= 0 && (state.runFlag == 0 || start));
      (void)FormatRecoveryChoice(choice, offer);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("TZ", "Europe/Prague", 1);
  EnterFuzzWorkFolder(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  WriteFuzzInput(kJournalFileName, data, size);
  const JournalRead read = ReadJournal(kJournalFileName);
  const JournalRead direct = DecodeJournal(data, size);

  Check(read.fault == direct.fault);
  Check(read.fault != JournalFault::Missing && read.fault != JournalFault::Unreadable);
  Check(read.entry.has_value() == (read.fault == JournalFault::None));
  Check(direct.entry.has_value() == read.entry.has_value());
  (void)FormatJournalRefusal(read);
  if (read.entry) {
    Check(size == kJournalSize);
    const JournalImage image = EncodeJournal(*read.entry);
    Check(std::memcmp(image.data(), data, size) == 0);
  }

  if (size >= kJournalSize) {
    const JournalEntry entry = EntryOf(data);
    const JournalImage image = EncodeJournal(entry);
    const JournalRead fixed = DecodeJournal(image.data(), image.size());
    Check(fixed.entry.has_value());
    Check(EncodeJournal(*fixed.entry) == image);
    ExerciseRecovery(*fixed.entry);
  }
  return 0;
}
