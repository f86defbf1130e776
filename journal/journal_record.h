#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "match/match_state.h"

// The journal keeps the newest match state on disk beside KelvoSC.cfg while the
// program runs, so that a crash, a kill or a power cut loses at most the last
// moments. It is one fixed-size record, replaced whole on every write.
inline constexpr char kJournalFileName[] = "KelvoSC.journal";

// Temporary files of a write in progress: this prefix, then six random
// characters. A crash between creating one and renaming it leaves it behind;
// RemoveJournalTemporaries clears such leftovers.
inline constexpr char kJournalTempPrefix[] = "KelvoSC.journal.tmp-";

inline constexpr uint32_t kJournalVersion = 1;
inline constexpr std::array<char, 4> kJournalMagic{'K', 'S', 'J', 'N'};

// The journal file, little-endian and packed, 180 bytes:
//
//   offset  size  field
//        0     4  magic "KSJN"
//        4     4  version (1)
//        8     8  wall-clock time of the state, whole seconds since the epoch (UTC)
//       16     4  milliseconds of that time, 0..999
//       20     8  sequence number: counts the states submitted by one run, from 1
//       28   140  the MatchState image, byte for byte as in KelvoSC.cfg
//      168     8  the clock's true start as a seconds count; meaningful only
//                 while the image's run flag is 1 (the local start time in the
//                 image is ambiguous in the hour repeated when summer time ends)
//      176     4  CRC-32 (zlib's) of bytes 0..175
//
// A record is accepted only whole: right size, magic, version and checksum.
#pragma pack(push, 1)
struct JournalRecord {
  std::array<char, 4> magic;
  uint32_t version;
  int64_t wallSeconds;
  uint32_t wallMillis;
  uint64_t sequence;
  std::array<unsigned char, kMatchStateSize> state;
  int64_t startCount;
  uint32_t crc;
};
#pragma pack(pop)

static_assert(std::endian::native == std::endian::little,
              "the record is stored as it lies in memory");
static_assert(sizeof(JournalRecord) == 180);
static_assert(offsetof(JournalRecord, magic) == 0);
static_assert(offsetof(JournalRecord, version) == 4);
static_assert(offsetof(JournalRecord, wallSeconds) == 8);
static_assert(offsetof(JournalRecord, wallMillis) == 16);
static_assert(offsetof(JournalRecord, sequence) == 20);
static_assert(offsetof(JournalRecord, state) == 28);
static_assert(offsetof(JournalRecord, startCount) == 168);
static_assert(offsetof(JournalRecord, crc) == 176);

inline constexpr std::size_t kJournalSize = sizeof(JournalRecord);
inline constexpr std::size_t kJournalCrcOffset = offsetof(JournalRecord, crc);

using MatchStateImage = std::array<unsigned char, kMatchStateSize>;
using JournalImage = std::array<unsigned char, kJournalSize>;

// One journal entry as the program uses it. The match state travels as its
// byte image, since MatchState itself is not copyable.
struct JournalEntry {
  int64_t wallSeconds = 0;
  uint32_t wallMillis = 0;
  uint64_t sequence = 0;
  MatchStateImage state{};
  int64_t startCount = 0;

  // The state's run flag as the image holds it.
  [[nodiscard]] int32_t RunFlag() const;
  // Replaces every byte of `target` with the image.
  void CopyStateTo(MatchState& target) const;
};

[[nodiscard]] MatchStateImage ImageOfState(const MatchState& state);

// The file image of an entry, checksum included.
[[nodiscard]] JournalImage EncodeJournal(const JournalEntry& entry);

// Why a journal was not accepted.
enum class JournalFault {
  None,        // accepted
  Missing,     // no file
  Unreadable,  // the file exists but could not be opened or read
  Torn,        // shorter than a record: a write that never completed
  Oversized,   // longer than a record: not a file this program writes
  BadMagic,
  BadVersion,
  BadChecksum,  // the right size and kind, but its bytes were damaged
};

// The outcome of reading a journal: an entry only when the whole record checked
// out, otherwise the reason, never a partly read record.
struct JournalRead {
  std::optional<JournalEntry> entry;
  JournalFault fault = JournalFault::Missing;
  std::size_t size = 0;  // bytes found (up to one more than a record)
  int errorNumber = 0;   // errno for Unreadable
};

// Checks and decodes a file's bytes.
[[nodiscard]] JournalRead DecodeJournal(const unsigned char* data, std::size_t size);

// The entry a record holds, taken as it stands (nothing checked).
[[nodiscard]] JournalEntry EntryOfRecord(const JournalRecord& record);

// Reads and checks the journal at `path`.
[[nodiscard]] JournalRead ReadJournal(const std::string& path);

// Short lower-case words for a fault, for the event log ("bad checksum").
[[nodiscard]] const char* JournalFaultName(JournalFault fault);
