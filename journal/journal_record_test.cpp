/*
 * Tests the journal record against its documented byte layout, writes one to a file and reads it
 * back. It also feeds torn, foreign, damaged and overlong files to ReadJournal to see each refused
 * with its own fault. SampleEntry supplies a record with distinct bytes in its wide fields, so a
 * misplaced or reordered byte changes the result.
 */
#include "journal/journal_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "match/match_file.h"
#include "match/test_work_folder.h"

namespace {

JournalEntry SampleEntry() {
  MatchState state{};
  state.runFlag = 1;
  SetTeamName(state.team1, "Home");
  SetTeamName(state.team2, "Away");
  state.score1 = 3;
  state.score2 = -2;
  state.timeFormat = 2;
  // Like the sequence below, every byte of this value differs, so a shifted or reversed field
  // cannot pass unnoticed.
  state.elapsedSeconds = 0x0102030405060708;
  state.startTime = LocalTime{2026, 12, 2, 15, 10, 41, 7, 0};
  JournalEntry entry;
  entry.wallSeconds = 1797327667;
  entry.wallMillis = 123;
  entry.sequence = 0x1122334455667788;
  entry.state = ImageOfState(state);
  entry.startCount = 1797320000;
  return entry;
}

template <typename T>
T At(const JournalImage& image, std::size_t offset) {
  // memcpy reads the value whatever the alignment of its offset in the image.
  T value;
  std::memcpy(&value, image.data() + offset, sizeof value);
  return value;
}

void ExpectSameEntry(const JournalEntry& actual, const JournalEntry& expected) {
  EXPECT_EQ(actual.wallSeconds, expected.wallSeconds);
  EXPECT_EQ(actual.wallMillis, expected.wallMillis);
  EXPECT_EQ(actual.sequence, expected.sequence);
  EXPECT_EQ(actual.state, expected.state);
  EXPECT_EQ(actual.startCount, expected.startCount);
}

class JournalRecordTest : public ::testing::Test {
 protected:
  void WriteImage(const Bytes& bytes) { WriteFile(kJournalFileName, bytes); }

  TestWorkFolder m_folder;
};

// Every field lands at its documented offset, little-endian, and the checksum
// is zlib's CRC-32 of everything before it.
TEST_F(JournalRecordTest, ImageFollowsTheDocumentedLayout) {
  const JournalEntry entry = SampleEntry();
  const JournalImage image = EncodeJournal(entry);

  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()), 4), "KSJN");
  EXPECT_EQ(At<uint32_t>(image, 4), 1u);
  EXPECT_EQ(At<int64_t>(image, 8), entry.wallSeconds);
  EXPECT_EQ(At<uint32_t>(image, 16), entry.wallMillis);
  // Little-endian order puts the lowest byte, 0x88, first.
  EXPECT_EQ(image[20], 0x88);  // little-endian sequence
  EXPECT_EQ(At<uint64_t>(image, 20), entry.sequence);
  EXPECT_EQ(0, std::memcmp(image.data() + 28, entry.state.data(), kMatchStateSize));
  EXPECT_EQ(At<int64_t>(image, 168), entry.startCount);
  // This is the same zlib CRC-32 the code uses, computed here over the first 176 bytes.
  EXPECT_EQ(At<uint32_t>(image, 176), crc32(crc32(0, Z_NULL, 0), image.data(), 176));
}

// A journal written whole reads back field for field, and its state image
// restores the match record byte for byte.
TEST_F(JournalRecordTest, RoundTripThroughTheFile) {
  const JournalEntry entry = SampleEntry();
  const JournalImage image = EncodeJournal(entry);
  WriteImage(Bytes(image.begin(), image.end()));

  const JournalRead read = ReadJournal(kJournalFileName);
  ASSERT_EQ(read.fault, JournalFault::None);
  ASSERT_TRUE(read.entry.has_value());
  ExpectSameEntry(*read.entry, entry);
  // SampleEntry set the run flag to 1.
  EXPECT_EQ(read.entry->RunFlag(), 1);

  MatchState restored{};
  read.entry->CopyStateTo(restored);
  EXPECT_EQ(ImageOf(restored), Bytes(entry.state.begin(), entry.state.end()));
}

// Torn, foreign and damaged journals are all refused with their reason, and
// none of them yields an entry.
TEST_F(JournalRecordTest, DamagedJournalsAreRefused) {
  const JournalImage whole = EncodeJournal(SampleEntry());
  const Bytes good(whole.begin(), whole.end());
  // The first `size` bytes of a good image.
  auto truncated = [&](std::size_t size) {
    return Bytes(good.begin(), good.begin() + static_cast<long>(size));
  };
  // One bit flipped at `offset`, which keeps the size whole, so only the content checks can refuse
  // it.
  auto flipped = [&](std::size_t offset) {
    Bytes bytes = good;
    bytes[offset] ^= 0x10;
    return bytes;
  };
  Bytes longer = good;
  longer.push_back(0);
  Bytes version2 = good;
  // Setting byte 4 to 2 makes the version 2, which is refused before the checksum is looked at.
  version2[4] = 2;

  struct Case {
    const char* what;
    Bytes bytes;
    JournalFault fault;
  };
  // "Part of the magic" and "magic only" are Torn because the bytes present match, while "KX" does
  // not and is BadMagic. Byte 7, the version's high byte, still changes the version. The flips
  // from 28 to 166 land inside the state image and are caught only by the checksum.
  const Case cases[] = {
      {"empty", truncated(0), JournalFault::Torn},
      {"part of the magic", truncated(3), JournalFault::Torn},
      {"magic only", truncated(4), JournalFault::Torn},
      {"up to the time", truncated(8), JournalFault::Torn},
      {"inside the state", truncated(100), JournalFault::Torn},
      {"without the start count", truncated(168), JournalFault::Torn},
      {"one byte short", truncated(179), JournalFault::Torn},
      {"one byte long", longer, JournalFault::Oversized},
      {"magic", flipped(0), JournalFault::BadMagic},
      {"magic, last byte", flipped(3), JournalFault::BadMagic},
      {"torn foreign file", Bytes{'K', 'X'}, JournalFault::BadMagic},
      {"version", version2, JournalFault::BadVersion},
      {"version, high byte", flipped(7), JournalFault::BadVersion},
      {"time seconds", flipped(8), JournalFault::BadChecksum},
      {"time seconds, high byte", flipped(15), JournalFault::BadChecksum},
      {"milliseconds", flipped(16), JournalFault::BadChecksum},
      {"sequence", flipped(20), JournalFault::BadChecksum},
      {"sequence, high byte", flipped(27), JournalFault::BadChecksum},
      {"run flag", flipped(28), JournalFault::BadChecksum},
      {"team 1 name", flipped(32), JournalFault::BadChecksum},
      {"team 2 name", flipped(82), JournalFault::BadChecksum},
      {"score 1", flipped(132), JournalFault::BadChecksum},
      {"time format", flipped(140), JournalFault::BadChecksum},
      {"elapsed seconds", flipped(144), JournalFault::BadChecksum},
      {"start time", flipped(166), JournalFault::BadChecksum},
      {"start count", flipped(168), JournalFault::BadChecksum},
      {"checksum", flipped(176), JournalFault::BadChecksum},
      {"checksum, last byte", flipped(179), JournalFault::BadChecksum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteImage(c.bytes);
    const JournalRead read = ReadJournal(kJournalFileName);
    // The fault's name is printed when the expectation fails, to show which refusal came instead.
    EXPECT_EQ(read.fault, c.fault) << JournalFaultName(read.fault);
    EXPECT_FALSE(read.entry.has_value());
  }
}

// A missing journal and one that cannot be read are told apart.
TEST_F(JournalRecordTest, MissingAndUnreadableJournals) {
  JournalRead read = ReadJournal(kJournalFileName);
  EXPECT_EQ(read.fault, JournalFault::Missing);
  EXPECT_FALSE(read.entry.has_value());

  // A directory opens read-only but cannot be read, so this covers a read failure after a
  // successful open, with EISDIR.
  ASSERT_EQ(mkdir(kJournalFileName, 0700), 0);
  read = ReadJournal(kJournalFileName);
  EXPECT_EQ(read.fault, JournalFault::Unreadable);
  EXPECT_EQ(read.errorNumber, EISDIR);
  EXPECT_FALSE(read.entry.has_value());
}

}  // namespace
