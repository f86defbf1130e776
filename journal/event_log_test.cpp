#include "journal/event_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "match/test_work_folder.h"

namespace {

using std::chrono::system_clock;

system_clock::time_point Utc(int year, int month, int day, int hour, int minute, int second,
                             int millis) {
  tm broken{};
  broken.tm_year = year - 1900;
  broken.tm_mon = month - 1;
  broken.tm_mday = day;
  broken.tm_hour = hour;
  broken.tm_min = minute;
  broken.tm_sec = second;
  return system_clock::from_time_t(timegm(&broken)) + std::chrono::milliseconds(millis);
}

// Fixes the C library's time zone for a test and puts the previous one back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) m_previous = old;
    Set(zone);
  }
  ~ScopedTimeZone() {
    if (m_previous) {
      setenv("TZ", m_previous->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  static void Set(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  std::optional<std::string> m_previous;
};

std::vector<std::string> LinesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ContentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// The event text of a log line: everything after the time stamp.
std::string TextOf(const std::string& line) {
  const auto space = line.find(' ');
  return space == std::string::npos ? std::string() : line.substr(space + 1);
}

// "2026-12-15T10:41:07.123+01:00 " and then the text: 'd' stands for a digit,
// 's' for the offset's sign.
bool IsStampedLine(const std::string& line) {
  static constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:dd.dddsdd:dd ";
  if (line.size() < kForm.size()) return false;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    const char c = line[i];
    const char form = kForm[i];
    const bool fits = form == 'd'   ? (c >= '0' && c <= '9')
                      : form == 's' ? (c == '+' || c == '-')
                                    : c == form;
    if (!fits) return false;
  }
  return true;
}

// The count of a note of dropped lines, or nothing for any other text.
std::optional<uint64_t> DroppedCount(const std::string& text) {
  unsigned long long count = 0;
  int used = 0;
  for (const char* form : {"%llu lines dropped%n", "%llu line dropped%n"}) {
    used = 0;
    if (std::sscanf(text.c_str(), form, &count, &used) == 1 &&
        used == static_cast<int>(text.size())) {
      return count;
    }
  }
  return std::nullopt;
}

std::string EventText(int n) {
  // Varying lengths, so that the rotation points fall at different places.
  return "event " + std::to_string(n) + std::string(static_cast<std::size_t>(n % 7) * 3, '.');
}

class EventLogTest : public ::testing::Test {
 protected:
  std::string LogPath(int rotated = 0) const {
    const std::string path = m_folder.Path() + "/" + kEventLogFileName;
    return rotated == 0 ? path : path + "." + std::to_string(rotated);
  }

  ScopedTimeZone m_zone{"Europe/Prague"};
  TestWorkFolder m_folder;
};

// Local time with milliseconds and the UTC offset in force at that moment, in
// winter and summer and on both changes of Prague's offset.
TEST_F(EventLogTest, TimeStampFormat) {
  struct Case {
    const char* zone;
    system_clock::time_point when;
    const char* text;
  };
  const Case cases[] = {
      {"Europe/Prague", Utc(2026, 12, 15, 9, 41, 7, 123), "2026-12-15T10:41:07.123+01:00"},
      {"Europe/Prague", Utc(2026, 7, 1, 8, 0, 0, 500), "2026-07-01T10:00:00.500+02:00"},
      {"Europe/Prague", Utc(2026, 3, 29, 0, 59, 59, 999), "2026-03-29T01:59:59.999+01:00"},
      {"Europe/Prague", Utc(2026, 3, 29, 1, 0, 0, 0), "2026-03-29T03:00:00.000+02:00"},
      {"Europe/Prague", Utc(2026, 10, 25, 0, 30, 0, 7), "2026-10-25T02:30:00.007+02:00"},
      {"Europe/Prague", Utc(2026, 10, 25, 1, 30, 0, 70), "2026-10-25T02:30:00.070+01:00"},
      {"Europe/Prague", Utc(1969, 12, 31, 23, 59, 59, 250), "1970-01-01T00:59:59.250+01:00"},
      {"America/St_Johns", Utc(2026, 12, 15, 12, 0, 0, 0), "2026-12-15T08:30:00.000-03:30"},
      {"UTC", Utc(2026, 12, 15, 12, 0, 0, 1), "2026-12-15T12:00:00.001+00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScopedTimeZone::Set(c.zone);
    EXPECT_EQ(FormatLogTime(c.when), c.text);
  }
  // Milliseconds are cut, not rounded.
  ScopedTimeZone::Set("Europe/Prague");
  EXPECT_EQ(FormatLogTime(Utc(2026, 12, 15, 9, 41, 7, 0) + std::chrono::microseconds(999999)),
            "2026-12-15T10:41:07.999+01:00");
}

// Each event is one line: its time stamp, a space and the text, with control
// characters escaped so that no event spans two lines.
TEST_F(EventLogTest, EachEventIsOneStampedLine) {
  {
    EventLog log(m_folder.Path());
    log.Append("program start", Utc(2026, 12, 15, 9, 41, 7, 123));
    log.Append("team 1 name: \"A\nB\r\x01\t\x7f\" -> \"\xc4\x8c\"", Utc(2026, 7, 1, 8, 0, 0, 5));
    log.Append("now");
    log.Flush();
    EXPECT_EQ(log.DroppedLines(), 0u);
  }
  const std::vector<std::string> lines = LinesOf(LogPath());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "2026-12-15T10:41:07.123+01:00 program start");
  EXPECT_EQ(lines[1],
            "2026-07-01T10:00:00.005+02:00 team 1 name: \"A\\nB\\r\\x01\\t\\x7f\" -> \"\xc4\x8c\"");
  EXPECT_TRUE(IsStampedLine(lines[2])) << lines[2];
  EXPECT_EQ(TextOf(lines[2]), "now");
}

// Past the size limit the log moves aside, keeping three old files. No file
// outgrows the limit, no line is split, the newest lines are all there in
// order, and a log continued by a later run counts what it already holds. A
// line longer than the limit gets a file of its own.
TEST_F(EventLogTest, RotationKeepsThreeWholeFiles) {
  EventLogOptions options;
  options.rotateBytes = 1000;
  int appended = 0;
  for (int run = 0; run < 2; ++run) {
    EventLog log(m_folder.Path(), options);
    for (int i = 0; i < (run == 0 ? 300 : 30); ++i) log.Append(EventText(++appended));
  }

  std::vector<std::string> all;
  for (int rotated = 3; rotated >= 0; --rotated) {
    SCOPED_TRACE(rotated);
    const std::string content = ContentOf(LogPath(rotated));
    EXPECT_LE(content.size(), options.rotateBytes);
    ASSERT_FALSE(content.empty());
    EXPECT_EQ(content.back(), '\n');
    for (const std::string& line : LinesOf(LogPath(rotated))) {
      EXPECT_TRUE(IsStampedLine(line)) << line;
      all.push_back(TextOf(line));
    }
  }
  EXPECT_FALSE(Exists(LogPath(4)));
  ASSERT_GT(all.size(), 30u);
  const int first = appended - static_cast<int>(all.size()) + 1;
  for (std::size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ(all[i], EventText(first + static_cast<int>(i)));

  {
    EventLog log(m_folder.Path(), options);
    log.Append(std::string(1500, 'x'));
    log.Append("after");
  }
  EXPECT_EQ(LinesOf(LogPath(0)).size(), 1u);
  EXPECT_EQ(TextOf(LinesOf(LogPath(0))[0]), "after");
  ASSERT_EQ(LinesOf(LogPath(1)).size(), 1u);
  EXPECT_EQ(TextOf(LinesOf(LogPath(1))[0]), std::string(1500, 'x'));
  EXPECT_EQ(TextOf(LinesOf(LogPath(2)).back()), EventText(appended));
}

// While the disk does not take the log (here: a pipe nobody reads yet), Append
// still returns at once; the queue keeps the newest lines and a line counts
// those it had to drop. Nothing is lost without being counted.
TEST_F(EventLogTest, StalledDiskDropsTheOldestWithANote) {
  ASSERT_EQ(mkfifo(LogPath().c_str(), 0600), 0);
  EventLogOptions options;
  options.queueLines = 10;
  auto log = std::make_unique<EventLog>(m_folder.Path(), options);
  for (int n = 1; n <= 100; ++n) log->Append("event " + std::to_string(n));

  // Opening the reading end lets the writer's open go through.
  const int reader = open(LogPath().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  log->Flush();
  const uint64_t dropped = log->DroppedLines();
  log.reset();
  std::string content;
  char buffer[4096];
  for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;)
    content.append(buffer, static_cast<std::size_t>(got));
  close(reader);

  std::vector<std::string> texts;
  std::size_t start = 0;
  for (std::size_t end; (end = content.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = content.substr(start, end - start);
    EXPECT_TRUE(IsStampedLine(line)) << line;
    texts.push_back(TextOf(line));
  }
  // Whatever the worker took before it stalled comes first (after a note of
  // what it had already dropped by then), then a note, then the ten newest.
  uint64_t noted = 0;
  int events = 0;
  int previous = 0;
  for (const std::string& text : texts) {
    if (const std::optional<uint64_t> count = DroppedCount(text)) {
      noted += *count;
      continue;
    }
    ASSERT_EQ(text.rfind("event ", 0), 0u) << text;
    const int n = std::stoi(text.substr(6));
    EXPECT_GT(n, previous);
    previous = n;
    ++events;
  }
  EXPECT_EQ(noted, dropped);
  EXPECT_EQ(static_cast<uint64_t>(events) + noted, 100u);
  ASSERT_GE(texts.size(), 11u);
  EXPECT_TRUE(DroppedCount(texts[texts.size() - 11]).has_value()) << texts[texts.size() - 11];
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(texts[texts.size() - 10 + static_cast<std::size_t>(i)],
              "event " + std::to_string(91 + i));
}

// A follower sees every line once and in order, across rotations, and its
// first poll shows the tail, reaching into the rotated file.
TEST_F(EventLogTest, FollowerSeesEveryLineAcrossRotations) {
  EventLogOptions options;
  options.rotateBytes = 500;
  EventLog log(m_folder.Path(), options);
  LogFollower follower(m_folder.Path(), 5);
  EXPECT_TRUE(follower.Poll().empty());

  std::vector<std::string> seen;
  int appended = 0;
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 5; ++i) log.Append(EventText(++appended));
    log.Flush();
    for (const std::string& line : follower.Poll()) seen.push_back(TextOf(line));
  }
  ASSERT_TRUE(Exists(LogPath(3)));
  ASSERT_EQ(seen.size(), 100u);
  for (int n = 1; n <= 100; ++n) EXPECT_EQ(seen[static_cast<std::size_t>(n - 1)], EventText(n));

  const std::size_t inCurrent = LinesOf(LogPath()).size();
  const std::size_t wanted = inCurrent + 3;
  LogFollower late(m_folder.Path(), wanted);
  const std::vector<std::string> tail = late.Poll();
  EXPECT_EQ(tail, ReadLogTail(m_folder.Path(), wanted));
  ASSERT_EQ(tail.size(), wanted);
  for (std::size_t i = 0; i < wanted; ++i) {
    EXPECT_EQ(TextOf(tail[i]), EventText(100 - static_cast<int>(wanted) + 1 + static_cast<int>(i)));
  }
  log.Append("one more");
  log.Flush();
  const std::vector<std::string> next = late.Poll();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(TextOf(next[0]), "one more");
}

}  // namespace
