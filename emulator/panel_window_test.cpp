#include "emulator/panel_window.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWaitMs = 5000;

QByteArray PacketBytesOf(uint32_t kind, const char* team1, const char* team2, int32_t score1,
                         int32_t score2, int32_t format, int64_t elapsed, int32_t runFlag) {
  MatchState state{};
  state.runFlag = runFlag;
  std::strncpy(state.team1, team1, kTeamNameSize - 1);
  std::strncpy(state.team2, team2, kTeamNameSize - 1);
  state.score1 = score1;
  state.score2 = score2;
  state.timeFormat = format;
  state.elapsedSeconds = elapsed;
  StatePacket packet;
  BuildStatePacket(state, packet);
  packet.kind = kind;
  return QByteArray(reinterpret_cast<const char*>(&packet), sizeof packet);
}

class PanelWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // Port 0: the system picks a free port on the loopback address.
    ASSERT_TRUE(m_window.Listen(QHostAddress::LocalHost, 0).isEmpty());
    m_window.show();
  }

  std::unique_ptr<QTcpSocket> Connect() {
    auto client = std::make_unique<QTcpSocket>();
    client->connectToHost(QHostAddress::LocalHost, m_window.ServerPort());
    EXPECT_TRUE(client->waitForConnected(kWaitMs));
    return client;
  }

  // Writes bytes and lets the window read them before the next piece is sent,
  // so the window really sees the stream in these pieces.
  void Send(QTcpSocket& client, const QByteArray& bytes) {
    client.write(bytes);
    ASSERT_TRUE(client.waitForBytesWritten(kWaitMs));
    QTest::qWait(20);
  }

  QString Text(const char* name) const {
    const auto* label = m_window.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no label %1>").arg(QLatin1String(name));
  }

  bool WaitForText(const char* name, const QString& text) {
    return QTest::qWaitFor([&] { return Text(name) == text; }, kWaitMs);
  }

  PanelWindow m_window{PanelWindow::RateSampling::Manual};
};

// Two packets sent in pieces over real TCP, the second one's head in the same
// write as the first one's tail: the window shows the second packet.
TEST_F(PanelWindowTest, ShowsTheNewestOfTwoPacketsSentInPieces) {
  auto client = Connect();
  const QByteArray first = PacketBytesOf(1, "Old", "Older", 1, 1, 0, 10, 0);
  // "Kočky" and "Bořice" in Windows-1250.
  const QByteArray second = PacketBytesOf(1, "Ko\xE8ky", "Bo\xF8ice", 7, 12, 1, 3723, 1);
  const QByteArray stream = first + second;
  Send(*client, stream.left(10));
  Send(*client, stream.mid(10, 154));
  Send(*client, stream.mid(164, 1));
  Send(*client, stream.mid(165));

  ASSERT_TRUE(WaitForText("clock", QStringLiteral("62:03"))) << qPrintable(Text("clock"));
  EXPECT_EQ(Text("team1"), QString::fromUtf8("Kočky"));
  EXPECT_EQ(Text("team2"), QString::fromUtf8("Bořice"));
  EXPECT_EQ(Text("score1"), QStringLiteral("7"));
  EXPECT_EQ(Text("score2"), QStringLiteral("12"));
  EXPECT_TRUE(Text("status").contains(QStringLiteral("Running"))) << qPrintable(Text("status"));
  EXPECT_TRUE(Text("status").contains(QStringLiteral("1 connection ")))
      << qPrintable(Text("status"));
}

// A packet of another kind is counted on the status line and changes nothing
// shown.
TEST_F(PanelWindowTest, UnknownKindIsCountedNotShown) {
  auto client = Connect();
  Send(*client, PacketBytesOf(1, "Home", "Away", 2, 0, 0, 59, 0) +
                    PacketBytesOf(2, "X", "Y", 99, 99, 1, 7, 1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_window.UnknownKindCount() == 1; }, kWaitMs));
  EXPECT_EQ(Text("team1"), QStringLiteral("Home"));
  EXPECT_EQ(Text("score1"), QStringLiteral("2"));
  EXPECT_EQ(Text("clock"), QStringLiteral("00:00:59"));
  EXPECT_TRUE(Text("status").contains(QStringLiteral("Stopped"))) << qPrintable(Text("status"));
  EXPECT_TRUE(Text("status").contains(QStringLiteral("unknown kind: 1")))
      << qPrintable(Text("status"));
}

// Each connection is its own stream: half a packet on one connection does not
// join bytes that arrive on another.
TEST_F(PanelWindowTest, ConnectionsAreSeparateStreams) {
  auto one = Connect();
  auto two = Connect();
  const QByteArray fromOne = PacketBytesOf(1, "One", "One", 1, 1, 0, 1, 0);
  Send(*one, fromOne.left(70));
  Send(*two, PacketBytesOf(1, "Two", "Two", 2, 2, 0, 2, 0));
  ASSERT_TRUE(WaitForText("team1", QStringLiteral("Two")));
  Send(*one, fromOne.mid(70));
  ASSERT_TRUE(WaitForText("team1", QStringLiteral("One")));
  EXPECT_EQ(Text("score2"), QStringLiteral("1"));
}

// The status line counts the open connections, and a closed one drops out.
TEST_F(PanelWindowTest, CountsConnections) {
  auto one = Connect();
  auto two = Connect();
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_window.ConnectionCount() == 2; }, kWaitMs));
  EXPECT_TRUE(Text("status").contains(QStringLiteral("2 connections")))
      << qPrintable(Text("status"));
  one->disconnectFromHost();
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_window.ConnectionCount() == 1; }, kWaitMs));
  EXPECT_TRUE(Text("status").contains(QStringLiteral("1 connection ")))
      << qPrintable(Text("status"));
}

// Packets per second are those counted between two samples, unknown kinds too.
TEST_F(PanelWindowTest, PacketRate) {
  auto client = Connect();
  const QByteArray packet = PacketBytesOf(1, "A", "B", 0, 0, 0, 5, 1);
  Send(*client, packet + packet + PacketBytesOf(9, "", "", 0, 0, 0, 0, 0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_window.UnknownKindCount() == 1; }, kWaitMs));
  m_window.SamplePacketRate();
  EXPECT_TRUE(Text("status").contains(QStringLiteral("3 packets/s"))) << qPrintable(Text("status"));
  m_window.SamplePacketRate();
  EXPECT_TRUE(Text("status").contains(QStringLiteral("0 packets/s"))) << qPrintable(Text("status"));
}

// A port that cannot be listened on is said plainly in the window, with a
// free port to try instead: never the taken port itself, nor a taken
// neighbour, and not 7000 when 7000 is the one taken.
TEST(PanelWindowListenTest, ListenFailureIsShownWithAFreePort) {
  struct Case {
    const char* what;
    uint16_t port;  // 0: one the system picks
    int takenNeighbours;
  };
  const Case cases[] = {
      {"a port in use", 0, 0},
      {"a port in use and the next one", 0, 1},
      {"the port suggested before", 7000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A port that something else holds already is just as taken, so the
    // listens of fixed ports may fail.
    std::vector<std::unique_ptr<QTcpServer>> taken;
    taken.push_back(std::make_unique<QTcpServer>());
    taken[0]->listen(QHostAddress::LocalHost, c.port);
    const uint16_t port = c.port != 0 ? c.port : taken[0]->serverPort();
    ASSERT_NE(port, 0);
    std::vector<uint16_t> takenPorts{port};
    for (int i = 1; i <= c.takenNeighbours; ++i) {
      taken.push_back(std::make_unique<QTcpServer>());
      taken.back()->listen(QHostAddress::LocalHost, static_cast<uint16_t>(port + i));
      takenPorts.push_back(static_cast<uint16_t>(port + i));
    }
    PanelWindow window(PanelWindow::RateSampling::Manual);
    window.show();
    const QString why = window.Listen(QHostAddress::LocalHost, port);

    const QRegularExpressionMatch suggested =
        QRegularExpression(QStringLiteral("--port (\\d+)")).match(why);
    ASSERT_TRUE(suggested.hasMatch()) << qPrintable(why);
    const auto suggestedPort = static_cast<uint16_t>(suggested.captured(1).toUInt());
    for (const uint16_t takenPort : takenPorts) EXPECT_NE(suggestedPort, takenPort);
    QTcpServer check;
    EXPECT_TRUE(check.listen(QHostAddress::LocalHost, suggestedPort)) << suggestedPort;

    const auto* error = window.findChild<QLabel*>(QStringLiteral("listenError"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), why);
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("status"))
                    ->text()
                    .contains(QStringLiteral("not listening")));
  }
}

}  // namespace
