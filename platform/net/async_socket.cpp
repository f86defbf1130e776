#include "platform/net/async_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>

#include <cerrno>

#include "platform/net/winsock_errors.h"

namespace {

// Whether the descriptor is ready for the given poll events right now. Guards the
// handlers against an activation that was queued for an earlier handle.
bool IsReady(int fd, short events) {
  pollfd entry{fd, events, 0};
  return ::poll(&entry, 1, 0) == 1 && entry.revents != 0;
}

}  // namespace

AsyncSocket::AsyncSocket()
    : m_readNotifier(std::make_unique<QSocketNotifier>(QSocketNotifier::Read)),
      m_writeNotifier(std::make_unique<QSocketNotifier>(QSocketNotifier::Write)) {
  QObject::connect(m_readNotifier.get(), &QSocketNotifier::activated, m_readNotifier.get(),
                   [this] { HandleReadable(); });
  QObject::connect(m_writeNotifier.get(), &QSocketNotifier::activated, m_writeNotifier.get(),
                   [this] { HandleWritable(); });
}

AsyncSocket::~AsyncSocket() { Close(); }

void AsyncSocket::OnConnect(int) {}
void AsyncSocket::OnClose(int) {}
void AsyncSocket::OnReceive(int) {}

bool AsyncSocket::Fail(int errnoValue) {
  m_lastError = ToWinsockError(errnoValue);
  return false;
}

bool AsyncSocket::Create(unsigned events) {
  if (m_fd >= 0) {
    return Fail(EISCONN);
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return Fail(errno);
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = 0;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    const int error = errno;
    ::close(fd);
    return Fail(error);
  }
  m_fd = fd;
  m_phase = Phase::Open;
  m_events = events;
  m_pending.clear();
  m_readNotifier->setSocket(fd);
  m_writeNotifier->setSocket(fd);
  UpdateNotifiers();
  return true;
}

bool AsyncSocket::AsyncSelect(unsigned events) {
  if (m_fd < 0) {
    return Fail(ENOTSOCK);
  }
  m_events = events;
  UpdateNotifiers();
  return true;
}

bool AsyncSocket::Connect(const sockaddr_in& endpoint) {
  if (m_fd < 0) {
    return Fail(ENOTSOCK);
  }
  if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) == 0) {
    // Completed at once (possible on the loopback). The write notification,
    // which follows at once for a connected socket, reports it, so callers see
    // one path for every connect.
    m_phase = Phase::Connecting;
    UpdateNotifiers();
    return true;
  }
  const int error = errno;
  if (error == EINPROGRESS) {
    m_phase = Phase::Connecting;
    UpdateNotifiers();
    return Fail(EWOULDBLOCK);
  }
  if (error == EAGAIN) {
    // For TCP this means no local port is free, not "in progress".
    return Fail(ENOBUFS);
  }
  return Fail(error);
}

void AsyncSocket::Close() {
  if (m_fd < 0) {
    return;
  }
  m_readNotifier->setEnabled(false);
  m_writeNotifier->setEnabled(false);
  const bool streamWhole = m_pending.empty() || (WritePending() && m_pending.empty());
  if (!streamWhole) {
    const linger abort{1, 0};
    (void)::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  }
  ::close(m_fd);
  m_fd = -1;
  m_phase = Phase::Closed;
  m_pending.clear();
  m_pending.shrink_to_fit();
}

int AsyncSocket::Send(const void* data, int length) {
  if (m_fd < 0) {
    Fail(ENOTSOCK);
    return -1;
  }
  if (length <= 0) {
    return 0;
  }
  if (!m_pending.empty()) {
    // The stream still owes the tail of an earlier buffer; this one is skipped
    // rather than interleaved or queued.
    Fail(EWOULDBLOCK);
    return -1;
  }
  const ssize_t sent =
      ::send(m_fd, data, static_cast<std::size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent < 0) {
    Fail(errno);
    return -1;
  }
  if (sent < length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    m_pending.assign(bytes + sent, bytes + length);
    UpdateNotifiers();
  }
  return length;
}

int AsyncSocket::Receive(void* buffer, int length) {
  if (m_fd < 0) {
    Fail(ENOTSOCK);
    return -1;
  }
  const ssize_t received = ::recv(m_fd, buffer, static_cast<std::size_t>(length), MSG_DONTWAIT);
  if (received < 0) {
    Fail(errno);
    return -1;
  }
  return static_cast<int>(received);
}

void AsyncSocket::UpdateNotifiers() {
  if (m_fd < 0) {
    return;
  }
  const bool wantWrite =
      m_phase == Phase::Connecting || (m_phase == Phase::Connected && !m_pending.empty());
  const bool wantRead = m_phase == Phase::Connected;
  if (m_writeNotifier->isEnabled() != wantWrite) {
    m_writeNotifier->setEnabled(wantWrite);
  }
  if (m_readNotifier->isEnabled() != wantRead) {
    m_readNotifier->setEnabled(wantRead);
  }
}

void AsyncSocket::HandleWritable() {
  if (m_fd < 0 || !IsReady(m_fd, POLLOUT)) {
    return;
  }
  if (m_phase == Phase::Connecting) {
    FinishConnect();
  } else if (m_phase == Phase::Connected) {
    FlushPending();
  } else {
    UpdateNotifiers();
  }
}

void AsyncSocket::FinishConnect() {
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
    error = errno;
  }
  m_phase = error == 0 ? Phase::Connected : Phase::Open;
  if (error != 0) {
    // Linux keeps a failed connect's association until it is dissolved; without
    // this the next connect on the handle would only report the old failure.
    sockaddr unspecified{};
    unspecified.sa_family = AF_UNSPEC;
    (void)::connect(m_fd, &unspecified, sizeof unspecified);
  }
  UpdateNotifiers();
  if (m_events & kFdConnect) {
    OnConnect(static_cast<int>(ToWinsockError(error)));
  }
}

void AsyncSocket::FlushPending() {
  if (!WritePending()) {
    // The connection is broken; the close notification reports it.
    m_pending.clear();
  }
  if (!m_pending.empty()) {
    return;
  }
  m_pending.shrink_to_fit();
  UpdateNotifiers();
}

// Writes as much of the pending tail as the socket takes now. False when the
// connection is broken; the tail then stays as it was left.
bool AsyncSocket::WritePending() {
  while (!m_pending.empty()) {
    const ssize_t sent =
        ::send(m_fd, m_pending.data(), m_pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + sent);
  }
  return true;
}

void AsyncSocket::HandleReadable() {
  if (m_fd < 0 || m_phase != Phase::Connected || !IsReady(m_fd, POLLIN)) {
    return;
  }
  unsigned char scratch[512];
  if (m_events & kFdRead) {
    const ssize_t peeked = ::recv(m_fd, scratch, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked > 0) {
      OnReceive(0);
      return;
    }
    if (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      return;
    }
    ReportClose(peeked == 0 ? 0 : errno);
    return;
  }
  // Reading is not selected: whatever the peer sends is dropped, so that the
  // level-triggered notification only stays armed for the end of the stream.
  for (;;) {
    const ssize_t received = ::recv(m_fd, scratch, sizeof scratch, MSG_DONTWAIT);
    if (received > 0) {
      continue;
    }
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      return;
    }
    ReportClose(received == 0 ? 0 : errno);
    return;
  }
}

void AsyncSocket::ReportClose(int errnoValue) {
  // The handle stays open until the owner closes it; no further notification
  // comes for this connection. A pending tail stays for Close to finish or to
  // turn into a reset: a peer that has only stopped sending may still read.
  m_phase = Phase::PeerGone;
  UpdateNotifiers();
  if (m_events & kFdClose) {
    OnClose(static_cast<int>(ToWinsockError(errnoValue)));
  }
}
