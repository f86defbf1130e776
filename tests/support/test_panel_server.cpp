/*
 * A loopback TCP panel served by QSocketNotifiers on the calling thread's event loop. Bind
 * reserves the port and Listen adds a notifier that runs AcceptPending. Each accepted connection
 * gets its own read notifier that drains the socket into its record through ReadFrom. The
 * m_reading flag gates every read notifier, and records outlive their sockets so tests can check
 * what arrived after a close.
 */
#include "tests/support/test_panel_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>

#include <cerrno>

// Held by unique_ptr so the raw pointer captured by its notifier's lambda stays valid when
// m_connections grows; fd is -1 once closed, while received is kept.
struct TestPanelServer::Connection {
  int fd = -1;
  std::vector<unsigned char> received;
  std::unique_ptr<QSocketNotifier> notifier;
};

namespace {

sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

}  // namespace

TestPanelServer::TestPanelServer() = default;

TestPanelServer::~TestPanelServer() {
  StopListening();
  CloseConnections();
}

bool TestPanelServer::Bind(uint16_t port) {
  // A second Bind, or a Bind after Listen, fails while a socket is held.
  if (m_listenFd >= 0) {
    return false;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = LoopbackAddress(port);
  socklen_t size = sizeof address;
  // With port 0 the kernel picks a free port; getsockname reads it back into m_port.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd);
    return false;
  }
  m_listenFd = fd;
  m_port = ntohs(address.sin_port);
  return true;
}

bool TestPanelServer::Listen(uint16_t port) {
  // When already bound, the port argument is ignored and the bound port is kept.
  if (m_listenFd < 0 && !Bind(port)) {
    return false;
  }
  if (m_listening) {
    return true;
  }
  if (::listen(m_listenFd, 64) != 0) {
    return false;
  }
  m_listening = true;
  m_acceptNotifier = std::make_unique<QSocketNotifier>(m_listenFd, QSocketNotifier::Read);
  QObject::connect(m_acceptNotifier.get(), &QSocketNotifier::activated, m_acceptNotifier.get(),
                   [this] { AcceptPending(); });
  return true;
}

void TestPanelServer::StopListening() {
  // The notifier goes first so it never watches a closed descriptor.
  m_acceptNotifier.reset();
  if (m_listenFd >= 0) {
    ::close(m_listenFd);
    m_listenFd = -1;
  }
  m_listening = false;
}

void TestPanelServer::AcceptPending() {
  for (;;) {
    // Loops until the non-blocking accept fails, so one notification takes every queued
    // connection.
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      return;
    }
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    connection->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    // A connection accepted while reading is off starts with its notifier disabled, leaving its
    // bytes in the kernel buffer.
    connection->notifier->setEnabled(m_reading);
    Connection* raw = connection.get();
    QObject::connect(raw->notifier.get(), &QSocketNotifier::activated, raw->notifier.get(),
                     [this, raw] { ReadFrom(*raw); });
    m_connections.push_back(std::move(connection));
    ++m_acceptedCount;
  }
}

void TestPanelServer::ReadFrom(Connection& connection) {
  // Also makes ReadAvailable read nothing while reading is off.
  if (connection.fd < 0 || !m_reading) {
    return;
  }
  unsigned char buffer[16384];
  for (;;) {
    const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      connection.received.insert(connection.received.end(), buffer, buffer + n);
      continue;
    }
    // EINTR returns rather than retrying; the next notification or ReadAvailable resumes. An
    // orderly end (0) or any other error falls through to the close.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      return;
    }
    // The client has gone: keep what was read, drop the handle.
    connection.notifier.reset();
    ::close(connection.fd);
    connection.fd = -1;
    return;
  }
}

void TestPanelServer::ReadAvailable() {
  // Accepting first lets connections the notifier has not yet reported be read too.
  if (m_listening) {
    AcceptPending();
  }
  for (auto& connection : m_connections) {
    ReadFrom(*connection);
  }
}

void TestPanelServer::CloseConnections() {
  // Records stay, so Received and AcceptedCount are unchanged.
  for (auto& connection : m_connections) {
    connection->notifier.reset();
    if (connection->fd >= 0) {
      ::close(connection->fd);
      connection->fd = -1;
    }
  }
}

// MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; failed or short sends are ignored.
void TestPanelServer::SendToClients(const void* data, std::size_t size) {
  for (auto& connection : m_connections) {
    if (connection->fd >= 0) {
      (void)::send(connection->fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
  }
}

void TestPanelServer::SetReading(bool reading) {
  m_reading = reading;
  for (auto& connection : m_connections) {
    if (connection->notifier) {
      // Closed connections have no notifier; new ones pick up the flag on accept.
      connection->notifier->setEnabled(reading);
    }
  }
}

int TestPanelServer::OpenConnectionCount() const {
  int count = 0;
  for (const auto& connection : m_connections) {
    count += connection->fd >= 0 ? 1 : 0;
  }
  return count;
}

const std::vector<unsigned char>& TestPanelServer::Received(int connection) const {
  // An index outside the accepted connections throws std::out_of_range.
  return m_connections.at(static_cast<std::size_t>(connection))->received;
}

std::size_t TestPanelServer::TotalBytesReceived() const {
  std::size_t total = 0;
  for (const auto& connection : m_connections) {
    total += connection->received.size();
  }
  return total;
}

bool TestPanelServer::IsPortFree(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  // A connection of an earlier run lingering in TIME_WAIT does not count.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in address = LoopbackAddress(port);
  // The probe socket is closed at once, so the answer holds only for that moment.
  const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return free;
}
