#include "platform/net/async_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#include "platform/net/test_slow_peer.h"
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

// Packet n carries n in its first four bytes and n's low byte in the rest, so
// that a stream shows a torn or reordered packet.
void FillPacket(unsigned char (&packet)[kPacketSize], uint32_t number) {
  std::memset(packet, static_cast<int>(number & 0xff), sizeof packet);
  std::memcpy(packet, &number, sizeof number);
}

void ExpectNumberedPackets(const std::vector<unsigned char>& stream, std::size_t count) {
  ASSERT_EQ(stream.size(), count * kPacketSize);
  for (std::size_t n = 0; n < count; ++n) {
    unsigned char expected[kPacketSize];
    FillPacket(expected, static_cast<uint32_t>(n));
    ASSERT_EQ(std::memcmp(stream.data() + n * kPacketSize, expected, kPacketSize), 0)
        << "packet " << n;
  }
}

// Sends numbered packets to a peer that reads nothing until a packet is taken
// only in part, and returns how many were taken (the last with its tail
// pending). A packet refused whole, when the buffers filled up exactly at a
// packet's end, makes the peer read a few bytes so that the next send ends
// elsewhere.
std::size_t SendUntilTailPending(AsyncSocket& socket, TestSlowPeer& peer) {
  unsigned char packet[kPacketSize];
  uint32_t number = 0;
  for (int attempt = 0; attempt < 100000 && socket.PendingBytes() == 0; ++attempt) {
    FillPacket(packet, number);
    if (socket.Send(packet, kPacketSize) == kPacketSize) {
      ++number;
    } else {
      EXPECT_EQ(socket.LastSocketError(), kWsaEWouldBlock);
      if (!peer.ReadUntil(peer.Received().size() + 100)) return 0;
    }
  }
  return socket.PendingBytes() > 0 ? number : 0;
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
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return server.TotalBytesReceived() == 2 * kPacketSize; }, kWaitMs));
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

// A socket closed while a packet's tail is pending and the peer takes nothing
// more resets the connection: the peer sees a broken stream, never one that
// ends in order after half a packet. So does one destroyed (as at program end),
// and one closed after the peer's close notification, which keeps the tail.
TEST(AsyncSocketTest, TailThatCannotBeFinishedResetsTheConnection) {
  enum class End { Close, Destroy, CloseAfterPeerStoppedSending };
  for (const End end : {End::Close, End::Destroy, End::CloseAfterPeerStoppedSending}) {
    SCOPED_TRACE(static_cast<int>(end));
    TestSlowPeer peer;
    ASSERT_NE(peer.Port(), 0);
    auto socket = std::make_unique<RecordingSocket>();
    ConnectAndWait(*socket, peer.Port());
    ASSERT_EQ(socket->connects.back(), 0);
    ASSERT_TRUE(peer.Accept());
    ASSERT_GT(SendUntilTailPending(*socket, peer), 0u);

    switch (end) {
      case End::Close:
        socket->Close();
        break;
      case End::Destroy:
        socket.reset();
        break;
      case End::CloseAfterPeerStoppedSending:
        peer.StopSending();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !socket->closes.empty(); }, kWaitMs));
        socket->Close();
        break;
    }
    const int ending = peer.ReadToEnd();
    if (ending != ECONNRESET) {
      // The tail found room after all (the kernel may grow its buffers while
      // the loop runs): then it was finished, and every packet is whole.
      EXPECT_EQ(ending, 0);
      ExpectNumberedPackets(peer.Received(), peer.Received().size() / kPacketSize);
    }
  }
}

// A socket closed while a packet's tail is pending that it can take at once
// (the peer has read what stood in the way) writes the tail first: the stream
// ends in order with every packet whole.
TEST(AsyncSocketTest, TailTakenAtOnceIsFinishedBeforeClose) {
  TestSlowPeer peer;
  ASSERT_NE(peer.Port(), 0);
  RecordingSocket socket;
  ConnectAndWait(socket, peer.Port());
  ASSERT_EQ(socket.connects.back(), 0);
  ASSERT_TRUE(peer.Accept());
  const std::size_t taken = SendUntilTailPending(socket, peer);
  ASSERT_GT(taken, 0u);
  ASSERT_TRUE(peer.ReadUntil(taken * kPacketSize - socket.PendingBytes()));

  socket.Close();
  EXPECT_EQ(peer.ReadToEnd(), 0);
  ExpectNumberedPackets(peer.Received(), taken);
}

}  // namespace
