#include "panel/resolver_thread.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/net/winsock_errors.h"

// The block that the thread and its owner share. It outlives the owner when the
// thread is left inside a look-up at stop.
struct ResolverThread::Shared {
  std::mutex mutex;
  std::condition_variable wake;      // Exit during the sleep between passes
  std::condition_variable finished;  // the thread has returned
  std::atomic<int32_t> control{static_cast<int32_t>(ResolverControl::Run)};
  std::atomic<uint64_t> passes{0};
  bool done = false;  // guarded by mutex

  ResolverControl Control() const {
    return static_cast<ResolverControl>(control.load(std::memory_order_acquire));
  }
};

namespace {

constexpr int kNiceIncrement = 5;
constexpr int kLowestNice = 19;

void LowerThisThreadsPriority() {
  const pid_t thread = gettid();
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
  if (errno != 0) {
    return;
  }
  // Best effort: a failure leaves the thread at normal priority.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(thread),
                    std::min(current + kNiceIncrement, kLowestNice));
}

// The address text as a terminated string; the field may be full without a zero.
struct AddressCopy {
  char text[kAddressSize + 1];
  explicit AddressCopy(const char (&field)[kAddressSize]) {
    const std::size_t length = strnlen(field, kAddressSize);
    std::memcpy(text, field, length);
    text[length] = '\0';
  }
};

}  // namespace

uint32_t ResolveAddress(const char* text, uint32_t port, sockaddr_in& endpoint) {
  endpoint = sockaddr_in{};
  endpoint.sin_family = AF_INET;
  endpoint.sin_addr.s_addr = inet_addr(text);
  if (endpoint.sin_addr.s_addr == INADDR_NONE) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(text, nullptr, &hints, &found) != 0 || found == nullptr) {
      return kWsaEInvalid;
    }
    endpoint.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
  }
  endpoint.sin_port = htons(static_cast<uint16_t>(port & 0xffffu));
  return 0;
}

namespace {

// One slot's work. Called and returning with the lock held; the lock is
// released for the look-up only.
void ResolveSlot(ResolverThread::Shared& shared, std::unique_lock<std::mutex>& lock,
                 const PanelEntry& entry, int slot, ClientSocketFields& socket) {
  const uint32_t port = entry.portSlots[slot].port;
  socket.SetAddress(entry.address);
  socket.SetPort(port);
  const AddressCopy address(entry.address);

  lock.unlock();
  sockaddr_in endpoint;
  const uint32_t result = ResolveAddress(address.text, port, endpoint);
  lock.lock();

  if (shared.Control() != ResolverControl::Run) {
    // Exit, or a hold while the configuration may be changing: drop the
    // result; a later pass resolves afresh.
    return;
  }
  if (std::strncmp(address.text, entry.address, kAddressSize) != 0 ||
      entry.portSlots[slot].port != port) {
    // Edited while the look-up ran (a hold came and went): the next pass uses
    // the new values.
    return;
  }
  if (result != 0) {
    socket.SetLastError(result);
    return;
  }
  socket.SetEndpoint(endpoint);
  socket.SetLastError(0);
  socket.SetState(ClientSocketState::Resolved);  // last: hands the socket over
}

// One pass over the configured slots. Returns false when Exit was seen.
bool RunPass(ResolverThread::Shared& shared, std::unique_lock<std::mutex>& lock,
             const PanelConfig& config, SocketFieldsArray& sockets) {
  if (shared.Control() == ResolverControl::Run) {
    ForEachConfiguredSlot(config, [&](int panel, int slot, const PanelEntry& entry) {
      ClientSocketFields& socket = sockets[static_cast<std::size_t>(SocketIndex(panel, slot))];
      if (socket.State() == ClientSocketState::Idle) {
        ResolveSlot(shared, lock, entry, slot, socket);
      }
      // The control word changes only while the look-up has let go of the
      // lock; on a hold or an exit the pass reads no further entry.
      return shared.Control() == ResolverControl::Run;
    });
  }
  return shared.Control() != ResolverControl::Exit;
}

}  // namespace

ResolverThread::ResolverThread(const PanelConfig& config, SocketFieldsArray& sockets,
                               std::chrono::milliseconds passInterval)
    : m_config(config),
      m_sockets(sockets),
      m_passInterval(passInterval),
      m_shared(std::make_shared<Shared>()) {}

ResolverThread::~ResolverThread() { Stop(); }

void ResolverThread::Start(std::function<void()> afterFirstPass) {
  if (m_started) {
    return;
  }
  m_started = true;
  m_thread = std::thread([shared = m_shared, config = &m_config, sockets = &m_sockets,
                          interval = m_passInterval,
                          afterFirstPass = std::move(afterFirstPass)]() mutable {
    LowerThisThreadsPriority();
    std::unique_lock lock(shared->mutex);
    while (true) {
      const bool ranPass = shared->Control() == ResolverControl::Run;
      if (!RunPass(*shared, lock, *config, *sockets)) {
        break;
      }
      // Still under the lock and with Run in force: Stop() has not begun.
      if (ranPass && afterFirstPass && shared->Control() == ResolverControl::Run) {
        afterFirstPass();
        afterFirstPass = nullptr;
      }
      shared->passes.fetch_add(1, std::memory_order_release);
      if (shared->wake.wait_for(lock, interval,
                                [&] { return shared->Control() == ResolverControl::Exit; })) {
        break;
      }
    }
    shared->done = true;
    shared->finished.notify_all();
  });
}

void ResolverThread::SetControl(ResolverControl control) {
  {
    // Taking the lock waits out a slot that the thread is writing right now.
    std::lock_guard lock(m_shared->mutex);
    m_shared->control.store(static_cast<int32_t>(control), std::memory_order_release);
  }
  if (control == ResolverControl::Exit) {
    m_shared->wake.notify_all();
  }
}

ResolverControl ResolverThread::Control() const { return m_shared->Control(); }

uint64_t ResolverThread::CompletedPasses() const {
  return m_shared->passes.load(std::memory_order_acquire);
}

bool ResolverThread::Stop(std::chrono::milliseconds deadline) {
  SetControl(ResolverControl::Exit);
  if (!m_thread.joinable()) {
    return true;
  }
  bool ended;
  {
    std::unique_lock lock(m_shared->mutex);
    ended = m_shared->finished.wait_for(lock, deadline, [&] { return m_shared->done; });
  }
  if (ended) {
    m_thread.join();
  } else {
    m_thread.detach();
  }
  return ended;
}
