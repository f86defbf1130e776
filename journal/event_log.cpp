#include "journal/event_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "journal/posix_files.h"

namespace {

std::string DroppedNote(uint64_t count) {
  return std::to_string(count) + (count == 1 ? " line dropped" : " lines dropped");
}

// Splits off the complete lines of `text`, without their line ends.
void SplitLines(std::string_view text, std::vector<std::string>& lines, std::string* rest) {
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string_view::npos;
       end = text.find('\n', start)) {
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (rest != nullptr) rest->assign(text.substr(start));
}

void KeepLast(std::vector<std::string>& lines, std::size_t count) {
  if (lines.size() > count)
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
}

}  // namespace

std::string FormatLogTime(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto sinceEpoch = floor<milliseconds>(when.time_since_epoch());
  const auto wholeSeconds = floor<seconds>(sinceEpoch);
  const auto millis = static_cast<int>((sinceEpoch - wholeSeconds).count());
  const time_t count = static_cast<time_t>(wholeSeconds.count());
  tm local{};
  if (localtime_r(&count, &local) == nullptr) return "(time out of range)";

  char text[64];
  std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  const long offset = local.tm_gmtoff;
  const long magnitude = offset < 0 ? -offset : offset;
  std::snprintf(text + length, sizeof text - length, ".%03d%c%02ld:%02ld", millis,
                offset < 0 ? '-' : '+', magnitude / 3600, magnitude % 3600 / 60);
  return text;
}

std::string EscapeLogText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      escaped += c;
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\t') {
      escaped += "\\t";
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", byte);
      escaped += code;
    }
  }
  return escaped;
}

EventLog::EventLog(std::string folder, EventLogOptions options)
    : m_path(JoinPath(folder, kEventLogFileName)),
      m_options(options),
      m_worker(&EventLog::Run, this) {}

EventLog::~EventLog() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_one();
  m_worker.join();
  if (m_fd >= 0) close(m_fd);
}

void EventLog::Append(std::string_view text) { Append(text, std::chrono::system_clock::now()); }

void EventLog::Append(std::string_view text, std::chrono::system_clock::time_point when) {
  Line line{when, std::string(text)};
  {
    std::lock_guard lock(m_mutex);
    ++m_appended;
    if (m_options.queueLines > 0 && m_queue.size() >= m_options.queueLines) {
      m_queue.pop_front();
      ++m_droppedUnreported;
      ++m_droppedTotal;
      ++m_settledLines;
    }
    m_queue.push_back(std::move(line));
  }
  m_wake.notify_one();
}

void EventLog::Flush() {
  std::unique_lock lock(m_mutex);
  const uint64_t target = m_appended;
  m_settled.wait(lock, [&] { return m_settledLines >= target; });
}

uint64_t EventLog::DroppedLines() const {
  std::lock_guard lock(m_mutex);
  return m_droppedTotal;
}

void EventLog::Run() {
  std::deque<Line> batch;
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [&] { return !m_queue.empty() || m_stop; });
    if (m_queue.empty()) return;
    batch.swap(m_queue);
    const uint64_t droppedBefore = std::exchange(m_droppedUnreported, 0);
    lock.unlock();
    const BatchLoss loss = WriteBatch(batch, droppedBefore);
    lock.lock();
    // Lost lines are told about with the next batch, the note of earlier drops
    // included when it did not get through either.
    m_droppedUnreported += loss.unreported;
    m_droppedTotal += loss.newlyLost;
    m_settledLines += batch.size();
    batch.clear();
    m_settled.notify_all();
  }
}

EventLog::BatchLoss EventLog::WriteBatch(const std::deque<Line>& batch, uint64_t droppedBefore) {
  std::string buffer;
  uint64_t weight = 0;  // the lines the buffer stands for; the note counts as what it reports
  BatchLoss loss;
  auto commit = [&] {
    loss.unreported += Commit(buffer, weight);
    weight = 0;
  };
  auto add = [&](std::chrono::system_clock::time_point when, std::string_view text,
                 uint64_t stands) {
    std::string line = FormatLogTime(when);
    line += ' ';
    line += EscapeLogText(text);
    line += '\n';
    // Opened first, so that the size of a log an earlier run left is known.
    (void)EnsureOpen();
    // The log moves aside at a line boundary; a line longer than the limit
    // gets a file of its own.
    if (m_size + buffer.size() + line.size() > m_options.rotateBytes &&
        m_size + buffer.size() > 0) {
      commit();
      Rotate();
    }
    buffer += line;
    weight += stands;
  };
  if (droppedBefore > 0) {
    add(batch.front().when, DroppedNote(droppedBefore), droppedBefore);
    // Written on its own, so that the lines it stands for are known to be
    // reported or still unreported.
    commit();
  }
  const uint64_t noteLoss = loss.unreported;
  for (const Line& line : batch) add(line.when, line.text, 1);
  commit();
  loss.newlyLost = loss.unreported - noteLoss;
  return loss;
}

uint64_t EventLog::Commit(std::string& buffer, uint64_t lines) {
  if (buffer.empty()) return 0;
  const std::string chunk = std::exchange(buffer, std::string());
  if (!EnsureOpen()) return lines;
  if (WriteAll(m_fd, chunk.data(), chunk.size())) {
    m_size += chunk.size();
    return 0;
  }
  // Cut a partly written chunk off again, so the next line starts a line.
  (void)!ftruncate(m_fd, static_cast<off_t>(m_size));
  close(m_fd);
  m_fd = -1;
  return lines;
}

bool EventLog::EnsureOpen() {
  if (m_fd >= 0) return true;
  m_fd = open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (m_fd < 0) return false;
  struct stat info {};
  m_size =
      fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
  return true;
}

std::string EventLog::RotatedPath(int index) const { return m_path + "." + std::to_string(index); }

void EventLog::Rotate() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  m_size = 0;
  if (m_options.keptFiles <= 0) {
    unlink(m_path.c_str());
    return;
  }
  for (int index = m_options.keptFiles; index > 1; --index) {
    std::rename(RotatedPath(index - 1).c_str(), RotatedPath(index).c_str());
  }
  std::rename(m_path.c_str(), RotatedPath(1).c_str());
}

std::vector<std::string> ReadLogTail(const std::string& folder, std::size_t count) {
  const std::string path = JoinPath(folder, kEventLogFileName);
  std::vector<std::string> lines;
  std::string content;
  if (ReadWholeFile(path, content)) SplitLines(content, lines, nullptr);
  if (lines.size() < count && ReadWholeFile(path + ".1", content)) {
    std::vector<std::string> older;
    SplitLines(content, older, nullptr);
    KeepLast(older, count - lines.size());
    lines.insert(lines.begin(), older.begin(), older.end());
  }
  KeepLast(lines, count);
  return lines;
}

LogFollower::LogFollower(std::string folder, std::size_t firstLines)
    : m_folder(std::move(folder)),
      m_path(JoinPath(m_folder, kEventLogFileName)),
      m_firstLines(firstLines) {}

LogFollower::~LogFollower() {
  if (m_fd >= 0) close(m_fd);
}

std::vector<std::string> LogFollower::Poll() {
  std::vector<std::string> lines;
  if (m_first) {
    m_first = false;
    // Open before reading the rotated file: whatever the log writes from now
    // on is read from this file or from the one that replaces it.
    m_fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd >= 0) Drain(lines);
    std::string older;
    if (lines.size() < m_firstLines && ReadWholeFile(m_path + ".1", older)) {
      std::vector<std::string> olderLines;
      SplitLines(older, olderLines, nullptr);
      KeepLast(olderLines, m_firstLines - lines.size());
      lines.insert(lines.begin(), olderLines.begin(), olderLines.end());
    }
    KeepLast(lines, m_firstLines);
    return lines;
  }
  // Look at the name first, then drain the open file: a rotation after the look
  // is caught by the next poll, one before it finds the old file complete.
  struct stat named {};
  const bool exists = stat(m_path.c_str(), &named) == 0;
  if (m_fd >= 0) {
    Drain(lines);
    struct stat open {};
    if (exists && fstat(m_fd, &open) == 0 &&
        (open.st_ino != named.st_ino || open.st_dev != named.st_dev)) {
      close(m_fd);
      m_fd = -1;
      m_partial.clear();
    }
  }
  if (m_fd < 0 && exists) {
    m_fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd >= 0) Drain(lines);
  }
  return lines;
}

void LogFollower::Drain(std::vector<std::string>& lines) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(m_fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    m_partial.append(buffer, static_cast<std::size_t>(got));
  }
  SplitLines(m_partial, lines, &m_partial);
}
