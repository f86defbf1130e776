/*
 * Turns a JournalEntry into the fixed 180-byte file image and back. EncodeJournal copies the
 * fields into a zeroed JournalRecord and puts a CRC-32 of the bytes before the checksum field at
 * its end. DecodeJournal checks magic, version, size and checksum in that order and yields an
 * entry only when all of them pass. ReadJournal reads up to one byte past a record and hands the
 * bytes to DecodeJournal.
 */
#include "journal/journal_record.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "journal/posix_files.h"

namespace {

uint32_t ChecksumOf(const unsigned char* data) {
  const uLong crc = crc32(0L, Z_NULL, 0);
  // kJournalCrcOffset is 176, so the checksum covers bytes 0 to 175 and never itself.
  return static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(kJournalCrcOffset)));
}

}  // namespace

int32_t JournalEntry::RunFlag() const {
  int32_t flag = 0;
  // The flag is read straight from its place in the image, without building a MatchState.
  std::memcpy(&flag, state.data() + offsetof(MatchState, runFlag), sizeof flag);
  return flag;
}

void JournalEntry::CopyStateTo(MatchState& target) const {
  std::memcpy(static_cast<void*>(&target), state.data(), state.size());
}

MatchStateImage ImageOfState(const MatchState& state) {
  MatchStateImage image;
  std::memcpy(image.data(), &state, image.size());
  return image;
}

JournalImage EncodeJournal(const JournalEntry& entry) {
  JournalRecord record{};
  record.magic = kJournalMagic;
  record.version = kJournalVersion;
  record.wallSeconds = entry.wallSeconds;
  record.wallMillis = entry.wallMillis;
  record.sequence = entry.sequence;
  record.state = entry.state;
  record.startCount = entry.startCount;
  JournalImage image;
  std::memcpy(image.data(), &record, image.size());
  // The checksum is taken over the finished image and written last, into its own four bytes.
  const uint32_t crc = ChecksumOf(image.data());
  std::memcpy(image.data() + kJournalCrcOffset, &crc, sizeof crc);
  return image;
}

JournalEntry EntryOfRecord(const JournalRecord& record) {
  JournalEntry entry;
  entry.wallSeconds = record.wallSeconds;
  entry.wallMillis = record.wallMillis;
  entry.sequence = record.sequence;
  entry.state = record.state;
  entry.startCount = record.startCount;
  return entry;
}

JournalRead DecodeJournal(const unsigned char* data, std::size_t size) {
  JournalRead result;
  result.size = size;
  // Magic and version are judged on whatever part of them is there, so that a
  // foreign file reads as foreign rather than as torn.
  const std::size_t magicBytes = size < kJournalMagic.size() ? size : kJournalMagic.size();
  // With the two bytes "KX", only "KS" is compared, which differs, so the file is BadMagic. An
  // empty file skips this test and ends up Torn.
  if (magicBytes > 0 && std::memcmp(data, kJournalMagic.data(), magicBytes) != 0) {
    result.fault = JournalFault::BadMagic;
    return result;
  }
  // The version is judged only once all eight bytes of magic and version are present; a 6-byte
  // file with the right magic falls through to Torn.
  if (size >= offsetof(JournalRecord, wallSeconds)) {
    uint32_t version = 0;
    std::memcpy(&version, data + offsetof(JournalRecord, version), sizeof version);
    if (version != kJournalVersion) {
      result.fault = JournalFault::BadVersion;
      return result;
    }
  }
  if (size < kJournalSize) {
    result.fault = JournalFault::Torn;
    return result;
  }
  if (size > kJournalSize) {
    result.fault = JournalFault::Oversized;
    return result;
  }
  JournalRecord record;
  std::memcpy(&record, data, sizeof record);
  // Reached only with exactly 180 bytes and a good magic and version.
  if (record.crc != ChecksumOf(data)) {
    result.fault = JournalFault::BadChecksum;
    return result;
  }
  result.entry = EntryOfRecord(record);
  result.fault = JournalFault::None;
  return result;
}

JournalRead ReadJournal(const std::string& path) {
  JournalRead result;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.fault = errno == ENOENT ? JournalFault::Missing : JournalFault::Unreadable;
    result.errorNumber = errno;
    return result;
  }
  // One byte more than a record tells an oversized file from a whole one.
  unsigned char buffer[kJournalSize + 1];
  const ssize_t got = ReadUpTo(fd, buffer, sizeof buffer);
  // errno is saved before close, which may change it.
  const int readError = errno;
  close(fd);
  if (got < 0) {
    result.fault = JournalFault::Unreadable;
    result.errorNumber = readError;
    return result;
  }
  return DecodeJournal(buffer, static_cast<std::size_t>(got));
}

const char* JournalFaultName(JournalFault fault) {
  switch (fault) {
    case JournalFault::None:
      return "accepted";
    case JournalFault::Missing:
      return "missing";
    case JournalFault::Unreadable:
      return "unreadable";
    case JournalFault::Torn:
      return "torn";
    case JournalFault::Oversized:
      return "oversized";
    case JournalFault::BadMagic:
      return "bad magic";
    case JournalFault::BadVersion:
      return "bad version";
    case JournalFault::BadChecksum:
      return "bad checksum";
  }
  // Reached only for a value outside the named faults.
  return "unknown";
}
