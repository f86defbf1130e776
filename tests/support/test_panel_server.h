#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class QSocketNotifier;

// A display panel for tests: listens on 127.0.0.1 (never any other address),
// accepts connections and reads the byte stream of each, all driven by the Qt
// event loop of the calling thread. Tests wait for it with QTest::qWaitFor.
class TestPanelServer {
 public:
  static constexpr std::size_t kPacketSize = 144;

  TestPanelServer();
  ~TestPanelServer();
  TestPanelServer(const TestPanelServer&) = delete;
  TestPanelServer& operator=(const TestPanelServer&) = delete;

  // Binds 127.0.0.1:port (0 picks a free port) without listening yet: connects
  // to a bound port that does not listen are refused. False when the port is taken.
  [[nodiscard]] bool Bind(uint16_t port = 0);
  // Starts listening (binding a free port first if Bind was not called).
  [[nodiscard]] bool Listen(uint16_t port = 0);
  // Closes the listening socket; accepted connections stay.
  void StopListening();
  [[nodiscard]] uint16_t Port() const { return m_port; }

  // Closes every accepted connection (the client sees the peer close).
  void CloseConnections();
  // Writes bytes to every open connection (panels normally send nothing).
  void SendToClients(const void* data, std::size_t size);
  // Stops or resumes reading; while stopped, the kernel buffers fill up.
  void SetReading(bool reading);

  [[nodiscard]] int AcceptedCount() const { return m_acceptedCount; }
  [[nodiscard]] int OpenConnectionCount() const;
  // Everything read so far on connection i, in accept order.
  [[nodiscard]] const std::vector<unsigned char>& Received(int connection) const;
  [[nodiscard]] std::size_t TotalBytesReceived() const;
  // Reads whatever the sockets hold right now, without waiting for the event loop.
  void ReadAvailable();

  // True when a listener could bind 127.0.0.1:port now.
  [[nodiscard]] static bool IsPortFree(uint16_t port);

 private:
  struct Connection;

  void AcceptPending();
  void ReadFrom(Connection& connection);

  int m_listenFd = -1;
  uint16_t m_port = 0;
  bool m_listening = false;
  bool m_reading = true;
  int m_acceptedCount = 0;
  std::unique_ptr<QSocketNotifier> m_acceptNotifier;
  std::vector<std::unique_ptr<Connection>> m_connections;
};
