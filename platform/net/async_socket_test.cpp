#include "platform/net/async_socket.h"

#include <QTest>
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "platform/net/winsock_errors.h"
#include "tests/support/test_panel_server.h"

namespace {

constexpr int kWaitMs = 5000;
constexpr int kPacketSize = 144;

class RecordingSocket : public AsyncSocket {
 public:
  std::vector<int> connects;
  std::vector<int> closes;

 protected:
  void OnConnect(int errorCode) override { connects.push_back(errorCode); }
  void OnClose(int errorCode) override { closes.push_back(errorCode); }
};

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in endpoint{};
  endpoint.sin_family = AF_INET;
  endpoint.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  endpoint.sin_port = htons(port);
  return endpoint;
}

// Starts a connect and waits for its notification.
void ConnectAndWait(RecordingSocket& socket, uint16_t port) {
  ASSERT_TRUE(socket.Create());
  ASSERT_TRUE(socket.AsyncSelect(AsyncSocket::kFdConnect | AsyncSocket::kFdClose));
  const std::size_t before = socket.connects.size();
  if (!socket.Connect(Loopback(port))) {
    ASSERT_EQ(socket.LastSocketError(), kWsaEWouldBlock);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return socket.connects.size() > before; }, kWaitMs));
}

// A refused connect is reported by the connect notification, and the same
// handle may connect again.
TEST(AsyncSocketTest, RefusedConnectIsNotifiedAndCanBeRetried) {
  TestPanelServer server;
  ASSERT_TRUE(server.Bind());  // bound, not listening: connects are refused
  RecordingSocket socket;
  ConnectAndWait(socket, server.Port());
  EXPECT_EQ(socket.connects.back(), 10061);

  if (!socket.Connect(Loopback(server.Port()))) {
    EXPECT_EQ(socket.LastSocketError(), kWsaEWouldBlock);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return socket.connects.size() == 2; }, kWaitMs));
  EXPECT_EQ(socket.connects.back(), 10061);

  ASSERT_TRUE(server.Listen());
  if (!socket.Connect(Loopback(server.Port()))) {
    EXPECT_EQ(socket.LastSocketError(), kWsaEWouldBlock);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return socket.connects.size() == 3; }, kWaitMs));
  EXPECT_EQ(socket.connects.back(), 0);
  EXPECT_TRUE(socket.closes.empty());
}

// Data sent on a connected socket arrives in order; a peer that closes is
// reported once with error 0.
TEST(AsyncSocketTest, SendsArriveAndPeerCloseIsNotified) {
  TestPanelServer server;
  ASSERT_TRUE(server.Listen());
  RecordingSocket socket;
  ConnectAndWait(socket, server.Port());
  ASSERT_EQ(socket.connects.back(), 0);

  unsigned char packet[kPacketSize];
  for (int i = 0; i < kPacketSize; ++i) {
    packet[i] = static_cast<unsigned char>(i);
  }
  EXPECT_EQ(socket.Send(packet, kPacketSize), kPacketSize);
  EXPECT_EQ(socket.Send(packet, kPacketSize), kPacketSize);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.TotalBytesReceived() == 2 * kPacketSize; }, kWaitMs));
  EXPECT_EQ(std::memcmp(server.Received(0).data() + kPacketSize, packet, kPacketSize), 0);

  server.CloseConnections();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !socket.closes.empty(); }, kWaitMs));
  EXPECT_EQ(socket.closes, std::vector<int>{0});
  QTest::qWait(50);
  EXPECT_EQ(socket.closes.size(), 1u);
}

// Without the close event selected, a closed peer raises no notification.
TEST(AsyncSocketTest, UnselectedEventsAreNotDelivered) {
  TestPanelServer server;
  ASSERT_TRUE(server.Listen());
  RecordingSocket socket;
  ConnectAndWait(socket, server.Port());
  ASSERT_TRUE(socket.AsyncSelect(AsyncSocket::kFdConnect));
  server.CloseConnections();
  QTest::qWait(100);
  EXPECT_TRUE(socket.closes.empty());
}

// Bytes from a peer when reading is not selected are dropped: the connection
// stays up, no notification fires, and a later close is still seen.
TEST(AsyncSocketTest, UnselectedIncomingDataIsDropped) {
  TestPanelServer server;
  ASSERT_TRUE(server.Listen());
  RecordingSocket socket;
  ConnectAndWait(socket, server.Port());
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.AcceptedCount() == 1; }, kWaitMs));
  const std::string chatter(10000, 'x');
  server.SendToClients(chatter.data(), chatter.size());
  QTest::qWait(50);
  EXPECT_TRUE(socket.closes.empty());
  unsigned char byte;
  EXPECT_EQ(socket.Receive(&byte, 1), -1);  // already drained
  EXPECT_EQ(socket.LastSocketError(), kWsaEWouldBlock);
  server.CloseConnections();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !socket.closes.empty(); }, kWaitMs));
  EXPECT_EQ(socket.closes, std::vector<int>{0});
}

// Sending into a connection that the peer has closed neither kills the program
// with SIGPIPE nor claims success for ever: an error number comes back.
TEST(AsyncSocketTest, SendOnBrokenConnectionFailsWithoutSignal) {
  TestPanelServer server;
  ASSERT_TRUE(server.Listen());
  RecordingSocket socket;
  ConnectAndWait(socket, server.Port());
  server.CloseConnections();
  unsigned char packet[kPacketSize] = {};
  int result = 0;
  for (int i = 0; i < 100 && result >= 0; ++i) {
    result = socket.Send(packet, kPacketSize);
    QTest::qWait(1);
  }
  EXPECT_EQ(result, -1);
  EXPECT_NE(socket.LastSocketError(), 0u);
}

// A peer that stops reading: sends go on until the kernel buffers are full,
// never holding more than one buffer's tail; the stream carries only whole
// packets once the peer reads again.
TEST(AsyncSocketTest, StalledPeerSeesOnlyWholePackets) {
  TestPanelServer server;
  ASSERT_TRUE(server.Listen());
  RecordingSocket socket;
  ConnectAndWait(socket, server.Port());
  server.SetReading(false);

  unsigned char packet[kPacketSize];
  uint32_t sequence = 0;
  int accepted = 0;
  int refused = 0;
  for (int i = 0; i < 200000 && refused < 50; ++i) {
    std::memset(packet, static_cast<int>(sequence & 0xff), sizeof packet);
    std::memcpy(packet, &sequence, sizeof sequence);
    ++sequence;
    if (socket.Send(packet, kPacketSize) == kPacketSize) {
      ++accepted;
    } else {
      EXPECT_EQ(socket.LastSocketError(), kWsaEWouldBlock);
      ++refused;
    }
    EXPECT_LT(socket.PendingBytes(), static_cast<std::size_t>(kPacketSize));
    if (i % 64 == 0) {
      QCoreApplication::processEvents();
    }
  }
  ASSERT_GE(refused, 50) << "the kernel buffers never filled";

  server.SetReading(true);
  const std::size_t expected = static_cast<std::size_t>(accepted) * kPacketSize;
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.TotalBytesReceived() >= expected; }, 20000));
  const std::vector<unsigned char>& stream = server.Received(0);
  ASSERT_EQ(stream.size(), expected);
  uint32_t previous = 0;
  for (std::size_t offset = 0; offset < stream.size(); offset += kPacketSize) {
    uint32_t number;
    std::memcpy(&number, stream.data() + offset, sizeof number);
    if (offset > 0) {
      ASSERT_GT(number, previous) << "packet order broken at " << offset;
    }
    for (int k = 4; k < kPacketSize; ++k) {
      ASSERT_EQ(stream[offset + k], number & 0xff) << "torn packet at " << offset;
    }
    previous = number;
  }
}

}  // namespace
