#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <vector>

class QSocketNotifier;

// A non-blocking TCP client socket driven by the Qt event loop, in the manner of
// an asynchronous Winsock socket: operations never block, their failures are
// Winsock error numbers (LastError), and the outcome of a connect and the loss
// of a connection arrive later as notifications on the thread that created the
// object (the GUI thread).
//
// Two departures from the platform it stands in for, both deliberate:
//  - Send takes a buffer whole or not at all. When the kernel takes only part of
//    it, the tail is kept and written from the write notification before any
//    later buffer goes on the stream; Send refuses new buffers (kWsaEWouldBlock)
//    while a tail is pending. A peer that stops reading therefore never sees a
//    torn message, and costs at most one buffer of memory.
//  - Sends never raise SIGPIPE on a broken connection.
class AsyncSocket {
 public:
  // The notification set, with the values of the Winsock FD_* bits.
  enum Event : unsigned {
    kFdRead = 0x01,
    kFdWrite = 0x02,
    kFdOob = 0x04,
    kFdAccept = 0x08,
    kFdConnect = 0x10,
    kFdClose = 0x20,
  };
  static constexpr unsigned kAllEvents =
      kFdRead | kFdWrite | kFdOob | kFdAccept | kFdConnect | kFdClose;

  AsyncSocket();
  virtual ~AsyncSocket();
  AsyncSocket(const AsyncSocket&) = delete;
  AsyncSocket& operator=(const AsyncSocket&) = delete;

  // Creates a non-blocking TCP socket bound to any local port, with the given
  // notification set. False when it fails; no handle remains then.
  [[nodiscard]] bool Create(unsigned events = kAllEvents);
  // Replaces the notification set.
  [[nodiscard]] bool AsyncSelect(unsigned events);
  // Starts a connect. False with LastSocketError() == kWsaEWouldBlock while it goes on
  // in the background; true when it completed at once. Either way the outcome is
  // reported by a later OnConnect. May be called again after a failed attempt.
  [[nodiscard]] bool Connect(const sockaddr_in& endpoint);
  // Closes the handle; no notification arrives for it afterwards. The stream
  // never ends in order after half a buffer: a tail still pending is written
  // first if the socket takes it at once, and when it does not, the connection
  // is aborted with a reset (SO_LINGER 0) instead of closed, so the peer can
  // tell a broken stream from a finished one. A plain close still delivers all
  // that was sent before it. The destructor closes the same way.
  void Close();
  // Returns length when the buffer was taken (whole, or with its tail kept for the
  // write notification), -1 when nothing was taken (see LastError).
  int Send(const void* data, int length);
  // Returns the bytes read, 0 when the peer has closed, -1 on failure.
  int Receive(void* buffer, int length);

  [[nodiscard]] bool IsOpen() const { return m_fd >= 0; }
  // The Winsock number of the last failed operation on this socket.
  [[nodiscard]] uint32_t LastSocketError() const { return m_lastError; }
  // Bytes of a partly taken buffer still waiting for the write notification.
  [[nodiscard]] std::size_t PendingBytes() const { return m_pending.size(); }

 protected:
  // Notifications, each with a Winsock error number (0 = success). Called from
  // the event loop only for events in the selected set.
  virtual void OnConnect(int errorCode);
  virtual void OnClose(int errorCode);
  // Called while data waits; the handler is expected to read it.
  virtual void OnReceive(int errorCode);

 private:
  enum class Phase { Closed, Open, Connecting, Connected, PeerGone };

  void HandleReadable();
  void HandleWritable();
  void FinishConnect();
  void FlushPending();
  bool WritePending();
  void ReportClose(int errorCode);
  void UpdateNotifiers();
  bool Fail(int errnoValue);  // records the error; always false

  int m_fd = -1;
  Phase m_phase = Phase::Closed;
  unsigned m_events = 0;
  uint32_t m_lastError = 0;
  std::vector<unsigned char> m_pending;  // the unsent tail of one buffer
  std::unique_ptr<QSocketNotifier> m_readNotifier;
  std::unique_ptr<QSocketNotifier> m_writeNotifier;
};
