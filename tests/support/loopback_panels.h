#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A set of display panels on 127.0.0.1 (never any other address) for
// whole-program runs: each panel behaves in one of the ways a venue's panels
// fail, and a thread of its own serves them all with poll(), so the panels
// keep reading (and time-stamping) while the caller waits, sleeps or runs a
// process. Qt-free: usable by the tests and by the benchmarks alike.
enum class PanelKind {
  Healthy,        // accepts and reads everything
  Refusing,       // bound, never listening: every connect is refused
  ClosingAtOnce,  // accepts and closes in order at once
  Resetting,      // accepts and resets at once (SO_LINGER 0)
  NeverReading,   // accepts with a small receive buffer and reads nothing until ReadEverything
  Flapping,       // fed for a while, then gone for a while, on the same port, again and again
};

class LoopbackPanels {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kPacketSize = 144;
  // How long a flapping panel stays fed, and how long it stays away.
  static constexpr std::chrono::milliseconds kFlapPeriod{300};

  // One accepted connection and everything read from it.
  struct Connection {
    Clock::time_point accepted;
    std::vector<unsigned char> bytes;
    // When each packet was complete: when the kernel queued its last byte for
    // the panel (the socket's receive time stamp), not when the panel's thread
    // got round to reading it.
    std::vector<Clock::time_point> packetTimes;
    bool open = true;
    // How the stream ended: 0 an orderly end by the program, an errno value
    // (ECONNRESET) for a reset, -1 closed by the panel itself.
    int ending = 0;
  };

  struct Panel {
    PanelKind kind = PanelKind::Healthy;
    uint16_t port = 0;
    std::vector<Connection> connections;
    // Flapping: from each listen-again to the first packet that followed it.
    std::vector<Clock::duration> recoveries;
  };

  LoopbackPanels();
  ~LoopbackPanels();
  LoopbackPanels(const LoopbackPanels&) = delete;
  LoopbackPanels& operator=(const LoopbackPanels&) = delete;

  // Before Start: a panel of the given kind on a free port. Returns its index,
  // or -1 when no socket could be set up.
  int Add(PanelKind kind);
  [[nodiscard]] uint16_t Port(int panel) const;
  void Start();
  // Ends the thread and closes every socket; the records stay.
  void Stop();

  // Never-reading panels start reading, so their streams can be checked to the end.
  void ReadEverything();
  // Flapping panels stay up from now on (an end of run: the program may then
  // close its connections in order).
  void StopFlapping();

  // Calls visit with the panel's record while the serving thread waits.
  void Visit(int panel, const std::function<void(const Panel&)>& visit) const;
  // Packets complete so far on the panel's newest connection (0 without one).
  [[nodiscard]] std::size_t PacketsOnNewest(int panel) const;
  // Connections accepted so far.
  [[nodiscard]] std::size_t Accepted(int panel) const;
  // Every packet on every panel's connections, in total.
  [[nodiscard]] std::size_t TotalPackets() const;
  [[nodiscard]] int Count() const { return static_cast<int>(m_panels.size()); }

 private:
  struct Slot;

  void Serve();
  void ServeOnce(int timeoutMs);
  bool Listen(Slot& slot);
  void AcceptOn(Slot& slot);
  void ReadFrom(Slot& slot, std::size_t connection);
  void CloseConnection(Slot& slot, std::size_t connection, int ending);
  void Flap(Slot& slot, Clock::time_point now);

  mutable std::mutex m_mutex;
  std::vector<Slot> m_slots;    // socket state, the thread's own
  std::vector<Panel> m_panels;  // records, guarded by m_mutex
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_readEverything{false};
  std::atomic<bool> m_flapping{true};
  std::thread m_thread;
};

// What /proc tells of a running process.
struct ProcessSample {
  long rssKb = -1;         // VmRSS
  int openFiles = -1;      // entries of /proc/PID/fd
  double cpuSeconds = -1;  // user + system time so far
};
[[nodiscard]] ProcessSample SampleProcess(pid_t pid);

// True when every packet of the stream is whole and carries the state packet's
// kind word (1), and the stream ends on a packet boundary.
[[nodiscard]] bool IsWholePacketStream(const std::vector<unsigned char>& bytes);
