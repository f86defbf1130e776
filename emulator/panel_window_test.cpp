#include "emulator/panel_window.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "emulator/panel_display.h"
#include "tests/support/gui_input.h"

namespace {

constexpr int kWaitMs = 5000;

// A text of the window's board by its name, or the text of its status line.
QString WindowText(const PanelWindow& window, const char* name) {
  const QString field = QString::fromLatin1(name);
  if (field == QStringLiteral("status"))
    return window.findChild<QLabel*>(QStringLiteral("status"))->text();
  const auto* display = window.findChild<PanelDisplay*>();
  if (display == nullptr) return QStringLiteral("<no board>");
  if (!display->Texts()) return QStringLiteral("<no packet>");
  const PanelTexts& texts = *display->Texts();
  if (field == QStringLiteral("team1")) return texts.team1;
  if (field == QStringLiteral("team2")) return texts.team2;
  if (field == QStringLiteral("score1")) return texts.score1;
  if (field == QStringLiteral("score2")) return texts.score2;
  if (field == QStringLiteral("clock")) return texts.clock;
  return QStringLiteral("<no text %1>").arg(field);
}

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

  // A text of the board ("team1", "score2", "clock", ...), or the status line.
  QString Text(const char* name) const { return WindowText(m_window, name); }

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

// After two seconds without a packet the board dims under "No signal" with
// the seconds since the last packet, and the next packet brings it back.
// Nothing of the kind before the first packet.
TEST_F(PanelWindowTest, NoSignalAfterTwoSecondsWithoutPackets) {
  using namespace std::chrono_literals;
  auto now = std::chrono::steady_clock::time_point{} + 1000s;
  m_window.SetTimeSource([&now] { return now; });
  const auto* display = m_window.findChild<PanelDisplay*>();
  ASSERT_NE(display, nullptr);

  now += 60s;
  m_window.CheckSignal();
  EXPECT_EQ(display->NoSignalSeconds(), std::nullopt);
  EXPECT_TRUE(Text("status").startsWith(QStringLiteral("No packet yet")))
      << qPrintable(Text("status"));

  auto client = Connect();
  Send(*client, PacketBytesOf(1, "Home", "Away", 2, 1, 0, 59, 1));
  ASSERT_TRUE(WaitForText("team1", QStringLiteral("Home")));
  const auto lastPacket = now;
  struct Step {
    std::chrono::milliseconds sinceLastPacket;
    std::optional<int64_t> seconds;  // shown under "No signal"
  };
  const Step steps[] = {
      {0ms, std::nullopt}, {1999ms, std::nullopt}, {2000ms, 2}, {2999ms, 2},
      {7500ms, 7},         {3600000ms, 3600},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.sinceLastPacket.count());
    now = lastPacket + step.sinceLastPacket;
    m_window.CheckSignal();
    EXPECT_EQ(display->NoSignalSeconds(), step.seconds);
    const QString noSignal =
        display->LayOut()[static_cast<int>(PanelDisplay::Field::NoSignal)].text;
    if (step.seconds) {
      EXPECT_EQ(noSignal, QStringLiteral("No signal  \u00b7  %1 s").arg(*step.seconds));
      EXPECT_TRUE(
          Text("status").startsWith(QStringLiteral("No signal for %1 s").arg(*step.seconds)))
          << qPrintable(Text("status"));
    } else {
      EXPECT_TRUE(noSignal.isEmpty()) << qPrintable(noSignal);
      EXPECT_TRUE(Text("status").startsWith(QStringLiteral("Running")))
          << qPrintable(Text("status"));
    }
    // The board keeps the last packet's texts, only dimmed.
    EXPECT_EQ(Text("team1"), QStringLiteral("Home"));
  }

  Send(*client, PacketBytesOf(1, "Back", "Away", 2, 1, 0, 60, 1));
  ASSERT_TRUE(WaitForText("team1", QStringLiteral("Back")));
  EXPECT_EQ(display->NoSignalSeconds(), std::nullopt);
  EXPECT_TRUE(Text("status").startsWith(QStringLiteral("Running"))) << qPrintable(Text("status"));
  m_window.CheckSignal();
  EXPECT_EQ(display->NoSignalSeconds(), std::nullopt);
}

// F11 toggles full screen; Esc leaves it and otherwise does nothing.
TEST_F(PanelWindowTest, F11TogglesFullScreen) {
  ASSERT_TRUE(ShowActive(&m_window));
  struct Step {
    Qt::Key key;
    bool fullScreen;
  };
  const Step steps[] = {
      {Qt::Key_F11, true}, {Qt::Key_F11, false},    {Qt::Key_Escape, false},
      {Qt::Key_F11, true}, {Qt::Key_Escape, false},
  };
  for (const Step& step : steps) {
    QTest::keyClick(&m_window, step.key);
    EXPECT_EQ(m_window.windowState().testFlag(Qt::WindowFullScreen), step.fullScreen)
        << "after " << QKeySequence(step.key).toString().toStdString();
  }
}

// With several ports the window takes connections on each and shows the
// newest packet of any of them; the status line names the ports and the one
// the newest packet came in on.
TEST(PanelWindowPortsTest, ListensOnSeveralPorts) {
  PanelWindow window(PanelWindow::RateSampling::Manual);
  window.show();
  // Port 0 twice: two ports the system picks.
  ASSERT_TRUE(window.Listen(QHostAddress::LocalHost, std::vector<uint16_t>{0, 0}).isEmpty());
  const std::vector<uint16_t> ports = window.ServerPorts();
  ASSERT_EQ(ports.size(), 2u);
  ASSERT_NE(ports[0], ports[1]);
  EXPECT_EQ(window.ServerPort(), ports[0]);
  EXPECT_TRUE(
      WindowText(window, "status")
          .contains(
              QStringLiteral("listening on 127.0.0.1 ports %1, %2").arg(ports[0]).arg(ports[1])))
      << qPrintable(WindowText(window, "status"));

  std::vector<std::unique_ptr<QTcpSocket>> clients;
  for (const uint16_t port : ports) {
    clients.push_back(std::make_unique<QTcpSocket>());
    clients.back()->connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(clients.back()->waitForConnected(kWaitMs));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.ConnectionCount() == 2; }, kWaitMs));
  const struct {
    std::size_t client;
    const char* team;
  } sends[] = {{1, "Second"}, {0, "First"}, {1, "Second again"}};
  for (const auto& send : sends) {
    SCOPED_TRACE(send.team);
    clients[send.client]->write(PacketBytesOf(1, send.team, "", 0, 0, 0, 0, 0));
    ASSERT_TRUE(clients[send.client]->waitForBytesWritten(kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return WindowText(window, "team1") == QString::fromLatin1(send.team); }, kWaitMs));
    EXPECT_TRUE(WindowText(window, "status")
                    .contains(QStringLiteral("newest from port %1").arg(ports[send.client])))
        << qPrintable(WindowText(window, "status"));
  }
}

// A taken port among several: the others are listened on all the same, and
// the window says which one failed.
TEST(PanelWindowPortsTest, ATakenPortAmongSeveral) {
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
  PanelWindow window(PanelWindow::RateSampling::Manual);
  window.show();
  const QString why =
      window.Listen(QHostAddress::LocalHost, std::vector<uint16_t>{taken.serverPort(), 0});
  EXPECT_TRUE(
      why.contains(QStringLiteral("Cannot listen on 127.0.0.1 port %1 ").arg(taken.serverPort())))
      << qPrintable(why);
  const std::vector<uint16_t> ports = window.ServerPorts();
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_NE(ports[0], taken.serverPort());
  EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("listenError"))->isVisible());
  EXPECT_TRUE(WindowText(window, "status")
                  .contains(QStringLiteral("listening on 127.0.0.1 port %1 ").arg(ports[0])))
      << qPrintable(WindowText(window, "status"));
}

}  // namespace
