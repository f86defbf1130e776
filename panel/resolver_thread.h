#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "panel/client_socket_fields.h"
#include "panel/panel_config.h"

// The GUI thread's one signal to the resolver thread.
enum class ResolverControl : int32_t {
  Run = 0,   // resolve the Idle sockets of configured slots
  Hold = 1,  // write no socket (and read no configuration); keep making passes
  Exit = 2,  // return at the next check
};

// Turns an address text into an IPv4 endpoint: a dotted address without any
// look-up, anything else (255.255.255.255 included, which inet_addr cannot tell
// from its failure value) through the host look-up, IPv4 only. The endpoint
// gets the port's low 16 bits in network order. Returns 0, or 10022 for every
// look-up failure. May block for as long as the look-up takes.
[[nodiscard]] uint32_t ResolveAddress(const char* text, uint32_t port, sockaddr_in& endpoint);

// The worker that resolves panel addresses, apart from the GUI thread since a
// name look-up can block for seconds. Every pass goes over the configured slots
// and hands each Idle socket whose address resolves to the GUI thread as
// Resolved; a pass interval (500 ms in the program) follows every pass. The
// thread runs below normal priority.
//
// Lifetime: the configuration and the socket fields are the owner's and must
// outlive Stop(). The thread touches them only while it holds the lock of the
// block it shares with this object, and never during a name look-up; Stop()
// writes Exit under that lock, so from then on the thread touches nothing of the
// owner's. Stop() then waits a bounded time for the thread to end and, if it is
// stuck in a look-up, leaves it to finish on its own with only the shared block
// (kept alive by the thread's own reference) to look at.
class ResolverThread {
 public:
  static constexpr std::chrono::milliseconds kPassInterval{500};
  static constexpr std::chrono::milliseconds kStopDeadline{800};

  ResolverThread(const PanelConfig& config, SocketFieldsArray& sockets,
                 std::chrono::milliseconds passInterval = kPassInterval);
  ~ResolverThread();
  ResolverThread(const ResolverThread&) = delete;
  ResolverThread& operator=(const ResolverThread&) = delete;

  // Starts the thread; it runs at once with the current control word. Once only.
  // afterFirstPass, when given, is called on the resolver thread once, right
  // after the first pass made under Run, with the shared lock held: it is never
  // called after Stop() has begun, so it may point into the owner. It must not
  // block; the link uses it to post the first connect to the GUI thread, so the
  // panels need not wait for the first 500 ms check.
  void Start(std::function<void()> afterFirstPass = {});
  // Run and Hold take effect before the call returns: after Hold, no socket is
  // written until Run, not even with the result of a look-up already under way.
  void SetControl(ResolverControl control);
  [[nodiscard]] ResolverControl Control() const;
  // Writes Exit and waits up to `deadline` for the thread to return.
  // Returns true when it has ended, false when it was left inside a look-up.
  bool Stop(std::chrono::milliseconds deadline = kStopDeadline);
  [[nodiscard]] bool IsStarted() const { return m_started; }
  // Passes completed since the start; tests wait on it instead of on the clock.
  [[nodiscard]] uint64_t CompletedPasses() const;

  struct Shared;  // the block shared with the thread, defined beside the thread body

 private:
  const PanelConfig& m_config;
  SocketFieldsArray& m_sockets;
  const std::chrono::milliseconds m_passInterval;
  std::shared_ptr<Shared> m_shared;  // also held by the thread
  std::thread m_thread;
  bool m_started = false;
};
