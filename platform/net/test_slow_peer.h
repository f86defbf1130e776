#pragma once

// Test helper: a peer on 127.0.0.1 (never any other address) with a small
// receive buffer, which reads only when the test tells it to. A client sending
// to it soon has a send taken only in part, and the test then reads to the end
// of the stream to see how the stream ended. The calls block (with a generous
// guard against a hang) and need no event loop.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

class TestSlowPeer {
 public:
  TestSlowPeer() {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) return;
    // Inherited by the accepted connection. Small, but not the least the
    // kernel allows: with that, a sender's buffers fill up only ever at the end
    // of a whole send, and no send is taken in part.
    const int small = 4096;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    SetGuard(m_listenFd);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), size) != 0 ||
        ::listen(m_listenFd, 1) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    m_port = ntohs(address.sin_port);
  }

  ~TestSlowPeer() {
    if (m_fd >= 0) ::close(m_fd);
    if (m_listenFd >= 0) ::close(m_listenFd);
  }

  TestSlowPeer(const TestSlowPeer&) = delete;
  TestSlowPeer& operator=(const TestSlowPeer&) = delete;

  // 0 when the peer could not listen.
  [[nodiscard]] uint16_t Port() const { return m_port; }

  // Takes the connection a client has made (the kernel completes it without
  // either side's event loop). False when none arrives.
  [[nodiscard]] bool Accept() {
    if (m_fd < 0) m_fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (m_fd >= 0) SetGuard(m_fd);
    return m_fd >= 0;
  }

  // Reads until `count` bytes have arrived in all. False when the stream ends
  // first.
  [[nodiscard]] bool ReadUntil(std::size_t count) {
    while (m_received.size() < count) {
      if (ReadOnce(count - m_received.size()) <= 0) return false;
    }
    return true;
  }

  // Reads to the end of the stream. Returns 0 for an orderly end (the client
  // closed), or the error that ended it: ECONNRESET for a reset, EAGAIN when
  // the guard ran out.
  [[nodiscard]] int ReadToEnd() {
    for (;;) {
      const ssize_t n = ReadOnce(kChunk);
      if (n == 0) return 0;
      if (n < 0) return m_error;
    }
  }

  // Ends the peer's own direction of the stream, as a panel that closes does;
  // the peer can still read.
  void StopSending() { ::shutdown(m_fd, SHUT_WR); }

  [[nodiscard]] const std::vector<unsigned char>& Received() const { return m_received; }

 private:
  static constexpr std::size_t kChunk = 65536;

  // Blocking calls give up after this long instead of hanging the test.
  static void SetGuard(int fd) {
    const timeval guard{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
  }

  ssize_t ReadOnce(std::size_t most) {
    unsigned char buffer[kChunk];
    for (;;) {
      const ssize_t n = ::recv(m_fd, buffer, most < kChunk ? most : kChunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) m_error = errno;
      if (n > 0) m_received.insert(m_received.end(), buffer, buffer + n);
      return n;
    }
  }

  int m_listenFd = -1;
  int m_fd = -1;
  uint16_t m_port = 0;
  int m_error = 0;
  std::vector<unsigned char> m_received;
};
