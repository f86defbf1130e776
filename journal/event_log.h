#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The event log: a plain-text file beside the match files, one line per event,
// so that an operator can tell after a match what happened when ("when did
// panel 2 drop, and why"). Each line is the local time in ISO 8601 with
// milliseconds and UTC offset, a space, and the event text.
inline constexpr char kEventLogFileName[] = "kelvo.log";

struct EventLogOptions {
  // The log moves aside before a line would take it past this size:
  // kelvo.log -> kelvo.log.1 -> kelvo.log.2 ..., the oldest dropped.
  std::size_t rotateBytes = 1024 * 1024;
  int keptFiles = 3;
  // Lines waiting for the disk; beyond this the oldest waiting ones are dropped
  // and a line says how many.
  std::size_t queueLines = 1024;
};

// Appends events from any thread without ever waiting on the disk: Append only
// queues the line, a worker thread writes. While the disk stalls the queue keeps
// the newest lines; the lines it had to drop are counted in a line of their own
// ("12 lines dropped") in their place. A line is never split between two files.
class EventLog {
 public:
  explicit EventLog(std::string folder, EventLogOptions options = {});
  // Writes what is queued, then ends the worker.
  ~EventLog();

  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  // Logs an event now. Line ends and other control characters in the text are
  // written escaped (\n, \x01), so one event is always one line.
  void Append(std::string_view text);
  // Logs an event at the given time.
  void Append(std::string_view text, std::chrono::system_clock::time_point when);

  // Waits until every line appended so far is written (or given up).
  void Flush();

  // Lines lost so far, to a full queue or a failed write.
  [[nodiscard]] uint64_t DroppedLines() const;
  [[nodiscard]] const std::string& Path() const { return m_path; }

 private:
  struct Line {
    std::chrono::system_clock::time_point when;
    std::string text;
  };

  void Run();
  struct BatchLoss {
    uint64_t unreported = 0;  // lines still to be reported as dropped
    uint64_t newlyLost = 0;   // of those, lines of this batch (not counted before)
  };
  // Writes the batch, after a note of the lines dropped before it.
  BatchLoss WriteBatch(const std::deque<Line>& batch, uint64_t droppedBefore);
  uint64_t Commit(std::string& buffer, uint64_t lines);
  bool EnsureOpen();
  void Rotate();
  std::string RotatedPath(int index) const;

  const std::string m_path;
  const EventLogOptions m_options;

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_settled;
  std::deque<Line> m_queue;
  uint64_t m_droppedUnreported = 0;
  uint64_t m_droppedTotal = 0;
  uint64_t m_appended = 0;      // lines appended so far
  uint64_t m_settledLines = 0;  // of those, written, dropped or given up
  bool m_stop = false;

  // The worker's alone.
  int m_fd = -1;
  std::size_t m_size = 0;

  std::thread m_worker;  // last: starts once everything above is built
};

// "2026-12-15T10:41:07.123+01:00": local time as the C library's time zone
// (TZ) gives it, milliseconds truncated.
[[nodiscard]] std::string FormatLogTime(std::chrono::system_clock::time_point when);

// The text as the log writes it: control characters escaped, nothing else changed.
[[nodiscard]] std::string EscapeLogText(std::string_view text);

// The last `count` complete lines of the log, reaching back into kelvo.log.1
// when the current file holds fewer.
[[nodiscard]] std::vector<std::string> ReadLogTail(const std::string& folder, std::size_t count);

// Follows the log for a window that shows its tail: each Poll returns the
// complete lines written since the previous one, across rotations. The first
// Poll returns the last `firstLines` lines written before it.
class LogFollower {
 public:
  LogFollower(std::string folder, std::size_t firstLines);
  ~LogFollower();

  LogFollower(const LogFollower&) = delete;
  LogFollower& operator=(const LogFollower&) = delete;

  [[nodiscard]] std::vector<std::string> Poll();

 private:
  void Drain(std::vector<std::string>& lines);

  const std::string m_folder;
  const std::string m_path;
  const std::size_t m_firstLines;
  bool m_first = true;
  int m_fd = -1;  // owned: the file being followed, which may already be rotated away
  std::string m_partial;
};
