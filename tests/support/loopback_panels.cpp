#include "tests/support/loopback_panels.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace {

// Small enough that the program's send buffer fills within seconds.
constexpr int kSmallReceiveBuffer = 2048;
constexpr int kSmallestSegment = 88;  // the kernel's least
constexpr int kPollMs = 2;

// When the kernel queued the newest bytes of a read for the panel (on
// loopback: within the program's send call), on the steady clock. The panel's
// own thread may be scheduled much later on a busy machine; the kernel's time
// stamp keeps that delay out of the figures. Without one, the read's time.
LoopbackPanels::Clock::time_point ArrivalTime(msghdr& message) {
  const LoopbackPanels::Clock::time_point now = LoopbackPanels::Clock::now();
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
    timespec stamp;
    std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
    timespec wall;
    clock_gettime(CLOCK_REALTIME, &wall);
    const auto age = std::chrono::seconds(wall.tv_sec - stamp.tv_sec) +
                     std::chrono::nanoseconds(wall.tv_nsec - stamp.tv_nsec);
    if (age.count() < 0) return now;
    return now - std::chrono::duration_cast<LoopbackPanels::Clock::duration>(age);
  }
  return now;
}

}  // namespace

// The sockets of one panel: the thread's alone, never read under the lock.
struct LoopbackPanels::Slot {
  PanelKind kind = PanelKind::Healthy;
  uint16_t port = 0;
  int listenFd = -1;
  bool listening = false;
  std::vector<int> fds;  // one per record connection; -1 once closed
  // Flapping: when the current up or down phase began, and whether the
  // recovery since the last listen has been seen.
  Clock::time_point phaseStart;
  bool fed = false;
  Clock::time_point fedSince;
  bool wentAway = false;  // the first listen is the program's start, not a recovery
};

LoopbackPanels::LoopbackPanels() = default;

LoopbackPanels::~LoopbackPanels() { Stop(); }

int LoopbackPanels::Add(PanelKind kind) {
  Slot slot;
  slot.kind = kind;
  if (!Listen(slot)) return -1;
  m_slots.push_back(std::move(slot));
  Panel panel;
  panel.kind = kind;
  panel.port = m_slots.back().port;
  std::lock_guard lock(m_mutex);
  m_panels.push_back(std::move(panel));
  return static_cast<int>(m_panels.size()) - 1;
}

uint16_t LoopbackPanels::Port(int panel) const {
  return m_slots.at(static_cast<std::size_t>(panel)).port;
}

bool LoopbackPanels::Listen(Slot& slot) {
  slot.listenFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (slot.listenFd < 0) return false;
  const int one = 1;
  (void)setsockopt(slot.listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (slot.kind == PanelKind::NeverReading) {
    // Set before listen: accepted connections inherit them. The small
    // segments matter most: on loopback the kernel grows a sender's buffer
    // with the segment size, to megabytes, which a program sending 720 bytes
    // a second would not fill in hours; with the smallest segments it stays
    // at tens of kilobytes and fills within half a minute.
    (void)setsockopt(slot.listenFd, SOL_SOCKET, SO_RCVBUF, &kSmallReceiveBuffer,
                     sizeof kSmallReceiveBuffer);
    (void)setsockopt(slot.listenFd, IPPROTO_TCP, TCP_MAXSEG, &kSmallestSegment,
                     sizeof kSmallestSegment);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(slot.port);
  if (bind(slot.listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(slot.listenFd);
    slot.listenFd = -1;
    return false;
  }
  socklen_t length = sizeof address;
  (void)getsockname(slot.listenFd, reinterpret_cast<sockaddr*>(&address), &length);
  slot.port = ntohs(address.sin_port);
  // A refusing panel keeps its port bound, so nothing else takes it, and
  // never listens: connects to it are refused.
  if (slot.kind != PanelKind::Refusing) {
    if (listen(slot.listenFd, 8) != 0) {
      close(slot.listenFd);
      slot.listenFd = -1;
      return false;
    }
    slot.listening = true;
  }
  slot.phaseStart = Clock::now();
  slot.fed = false;
  return true;
}

void LoopbackPanels::Start() {
  if (m_running.exchange(true)) return;
  m_thread = std::thread([this] { Serve(); });
}

void LoopbackPanels::Stop() {
  if (m_running.exchange(false) && m_thread.joinable()) m_thread.join();
  for (Slot& slot : m_slots) {
    if (slot.listenFd >= 0) close(slot.listenFd);
    slot.listenFd = -1;
    for (std::size_t i = 0; i < slot.fds.size(); ++i) {
      if (slot.fds[i] >= 0) CloseConnection(slot, i, -1);
    }
  }
}

void LoopbackPanels::ReadEverything() { m_readEverything = true; }

void LoopbackPanels::StopFlapping() { m_flapping = false; }

void LoopbackPanels::Serve() {
  while (m_running) ServeOnce(kPollMs);
}

void LoopbackPanels::ServeOnce(int timeoutMs) {
  // Which slot and connection each polled descriptor belongs to; SIZE_MAX
  // marks a listener.
  struct Source {
    std::size_t slot;
    std::size_t connection;
  };
  std::vector<pollfd> fds;
  std::vector<Source> sources;
  const bool readAll = m_readEverything;
  for (std::size_t s = 0; s < m_slots.size(); ++s) {
    Slot& slot = m_slots[s];
    if (slot.listening) {
      fds.push_back({slot.listenFd, POLLIN, 0});
      sources.push_back({s, SIZE_MAX});
    }
    if (slot.kind == PanelKind::NeverReading && !readAll) continue;
    for (std::size_t c = 0; c < slot.fds.size(); ++c) {
      if (slot.fds[c] < 0) continue;
      fds.push_back({slot.fds[c], POLLIN, 0});
      sources.push_back({s, c});
    }
  }
  (void)poll(fds.data(), fds.size(), timeoutMs);
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (fds[i].revents == 0) continue;
    Slot& slot = m_slots[sources[i].slot];
    if (sources[i].connection == SIZE_MAX) {
      AcceptOn(slot);
    } else {
      ReadFrom(slot, sources[i].connection);
    }
  }
  const Clock::time_point now = Clock::now();
  for (Slot& slot : m_slots) {
    if (slot.kind == PanelKind::Flapping) Flap(slot, now);
  }
}

void LoopbackPanels::AcceptOn(Slot& slot) {
  while (true) {
    const int fd = accept4(slot.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    const std::size_t index = slot.fds.size();
    slot.fds.push_back(fd);
    const int one = 1;
    (void)setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
    {
      std::lock_guard lock(m_mutex);
      Connection connection;
      connection.accepted = Clock::now();
      m_panels[static_cast<std::size_t>(&slot - m_slots.data())].connections.push_back(
          std::move(connection));
    }
    if (slot.kind == PanelKind::ClosingAtOnce) {
      CloseConnection(slot, index, -1);
    } else if (slot.kind == PanelKind::Resetting) {
      const linger reset{1, 0};
      (void)setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      CloseConnection(slot, index, -1);
    }
  }
}

void LoopbackPanels::ReadFrom(Slot& slot, std::size_t connection) {
  unsigned char buffer[16384];
  const int fd = slot.fds[connection];
  while (true) {
    iovec part{buffer, sizeof buffer};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(fd, &message, 0);
    if (got > 0) {
      const Clock::time_point now = ArrivalTime(message);
      std::lock_guard lock(m_mutex);
      Panel& panel = m_panels[static_cast<std::size_t>(&slot - m_slots.data())];
      Connection& record = panel.connections[connection];
      const std::size_t before = record.bytes.size() / kPacketSize;
      record.bytes.insert(record.bytes.end(), buffer, buffer + got);
      const std::size_t after = record.bytes.size() / kPacketSize;
      for (std::size_t p = before; p < after; ++p) record.packetTimes.push_back(now);
      if (slot.kind == PanelKind::Flapping && !slot.fed && after > 0) {
        slot.fed = true;
        slot.fedSince = now;
        if (slot.wentAway) panel.recoveries.push_back(now - slot.phaseStart);
      }
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (got < 0 && errno == EINTR) continue;
    CloseConnection(slot, connection, got == 0 ? 0 : errno);
    return;
  }
}

void LoopbackPanels::CloseConnection(Slot& slot, std::size_t connection, int ending) {
  close(slot.fds[connection]);
  slot.fds[connection] = -1;
  std::lock_guard lock(m_mutex);
  Connection& record =
      m_panels[static_cast<std::size_t>(&slot - m_slots.data())].connections[connection];
  record.open = false;
  record.ending = ending;
}

// A flapping panel is fed for one period after its recovery, then closes its
// connections (after reading what they hold, so its streams end on whole
// packets) and its listener, stays away for one period and listens again.
void LoopbackPanels::Flap(Slot& slot, Clock::time_point now) {
  if (slot.listening && slot.fed && now - slot.fedSince >= kFlapPeriod && m_flapping) {
    for (std::size_t c = 0; c < slot.fds.size(); ++c) {
      if (slot.fds[c] < 0) continue;
      ReadFrom(slot, c);
      if (slot.fds[c] >= 0) CloseConnection(slot, c, -1);
    }
    close(slot.listenFd);
    slot.listenFd = -1;
    slot.listening = false;
    slot.phaseStart = now;
    slot.wentAway = true;
    return;
  }
  if (!slot.listening && now - slot.phaseStart >= kFlapPeriod) {
    // Listen again on the same port; a failed bind is tried again next round.
    Slot again;
    again.kind = slot.kind;
    again.port = slot.port;
    if (Listen(again)) {
      slot.listenFd = again.listenFd;
      slot.listening = true;
      slot.phaseStart = again.phaseStart;
      slot.fed = false;
    }
  }
}

void LoopbackPanels::Visit(int panel, const std::function<void(const Panel&)>& visit) const {
  std::lock_guard lock(m_mutex);
  visit(m_panels.at(static_cast<std::size_t>(panel)));
}

std::size_t LoopbackPanels::PacketsOnNewest(int panel) const {
  std::lock_guard lock(m_mutex);
  const Panel& record = m_panels.at(static_cast<std::size_t>(panel));
  return record.connections.empty() ? 0 : record.connections.back().packetTimes.size();
}

std::size_t LoopbackPanels::Accepted(int panel) const {
  std::lock_guard lock(m_mutex);
  return m_panels.at(static_cast<std::size_t>(panel)).connections.size();
}

std::size_t LoopbackPanels::TotalPackets() const {
  std::lock_guard lock(m_mutex);
  std::size_t total = 0;
  for (const Panel& panel : m_panels) {
    for (const Connection& connection : panel.connections) total += connection.packetTimes.size();
  }
  return total;
}

ProcessSample SampleProcess(pid_t pid) {
  ProcessSample sample;
  const std::string base = "/proc/" + std::to_string(pid);
  std::ifstream status(base + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) sample.rssKb = std::stol(line.substr(6));
  }
  if (DIR* dir = opendir((base + "/fd").c_str())) {
    int count = 0;
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
    sample.openFiles = count;
  }
  std::ifstream stat(base + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields 14 and 15 (utime, stime) follow the command name, which may hold spaces.
  const std::size_t close = text.rfind(')');
  if (close != std::string::npos) {
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    if (std::sscanf(text.c_str() + close + 1,
                    " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                    &stime) == 2) {
      sample.cpuSeconds = static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
    }
  }
  return sample;
}

bool IsWholePacketStream(const std::vector<unsigned char>& bytes) {
  if (bytes.size() % LoopbackPanels::kPacketSize != 0) return false;
  for (std::size_t at = 0; at < bytes.size(); at += LoopbackPanels::kPacketSize) {
    uint32_t kind;
    std::memcpy(&kind, &bytes[at], sizeof kind);
    if (kind != 1) return false;
  }
  return true;
}
