#pragma once

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <cstdint>

// The connection states of a client socket. The order matters: the connect step
// does nothing from Connecting upwards, and closing all sockets acts on the
// states above Resolved.
enum class ClientSocketState : int32_t {
  Idle = 0,        // no endpoint; the resolver thread owns the socket
  Resolved = 1,    // endpoint known, no handle (or its creation failed)
  Created = 2,     // handle created and selected; a connect is to be made
  Connecting = 3,  // a connect goes on in the background
  Connected = 4,   // state packets are sent on it
};

inline constexpr int kSocketCount = 16;

// Socket 4p+k serves port slot k of panel p.
[[nodiscard]] constexpr int SocketIndex(int panel, int slot) { return 4 * panel + slot; }

// The fields of one client socket that the resolver thread and the GUI thread
// share without a lock. The state is the hand-over: the resolver thread writes a
// socket only while it reads the state as Idle, and stores Resolved last (a
// release store), after which the socket and its endpoint belong to the GUI
// thread (acquire loads); the GUI thread hands a socket back by storing Idle.
// Address, port and last error may be read by the GUI thread while the resolver
// writes them (the status text), so they are atomic too; the endpoint is only
// ever touched by the side that owns the socket at the time.
class ClientSocketFields {
 public:
  ClientSocketFields() = default;
  ClientSocketFields(const ClientSocketFields&) = delete;
  ClientSocketFields& operator=(const ClientSocketFields&) = delete;

  [[nodiscard]] ClientSocketState State() const {
    return static_cast<ClientSocketState>(m_state.load(std::memory_order_acquire));
  }
  void SetState(ClientSocketState state) {
    m_state.store(static_cast<int32_t>(state), std::memory_order_release);
  }

  // The last error number recorded: a Winsock number, 10022 for an address that
  // did not resolve, 0 after a successful resolution or connect.
  [[nodiscard]] uint32_t LastError() const { return m_lastError.load(std::memory_order_relaxed); }
  void SetLastError(uint32_t error) { m_lastError.store(error, std::memory_order_relaxed); }

  // The address text of the owning panel entry (not a copy: it always shows the
  // entry's current text); null until first recorded. The text may fill its
  // whole field without a terminating zero.
  [[nodiscard]] const char* Address() const { return m_address.load(std::memory_order_relaxed); }
  void SetAddress(const char* address) { m_address.store(address, std::memory_order_relaxed); }

  // The slot's port as configured (all 32 bits; the endpoint keeps the low 16).
  [[nodiscard]] uint32_t Port() const { return m_port.load(std::memory_order_relaxed); }
  void SetPort(uint32_t port) { m_port.store(port, std::memory_order_relaxed); }

  // Written by the resolver thread while the socket is Idle, read by the GUI
  // thread's connect step once it is Resolved or above.
  [[nodiscard]] const sockaddr_in& Endpoint() const { return m_endpoint; }
  void SetEndpoint(const sockaddr_in& endpoint) { m_endpoint = endpoint; }

 private:
  std::atomic<int32_t> m_state{static_cast<int32_t>(ClientSocketState::Idle)};
  std::atomic<uint32_t> m_lastError{0};
  std::atomic<const char*> m_address{nullptr};
  std::atomic<uint32_t> m_port{0};
  sockaddr_in m_endpoint{};
};

using SocketFieldsArray = std::array<ClientSocketFields, kSocketCount>;
