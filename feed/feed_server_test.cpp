#include "feed/feed_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feed/feed_hub.h"
#include "feed/live_feed.h"
#include "tests/support/process_sockets.h"

namespace {

using namespace std::chrono_literals;

constexpr int kWaitMs = 20000;

FeedSnapshot Snapshot(int32_t score1) {
  FeedSnapshot snapshot;
  snapshot.team1 = "Home";
  snapshot.team2 = "Away";
  snapshot.score1 = score1;
  return snapshot;
}

struct HttpReply {
  int status = 0;  // 0: no status line came back
  QByteArray head;
  QByteArray body;
};

// Sends raw request bytes and reads the reply: its head and as much body as
// Content-Length says, or what came before the server closed.
HttpReply Exchange(uint16_t port, const QByteArray& request) {
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), port);
  if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, kWaitMs))
    return {};
  socket.write(request);
  QByteArray received;
  HttpReply reply;
  const auto complete = [&] {
    received += socket.readAll();
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0) return socket.state() == QAbstractSocket::UnconnectedState;
    reply.head = received.left(end);
    qsizetype length = 0;
    for (const QByteArray& line : reply.head.split('\n')) {
      if (line.toLower().startsWith("content-length:"))
        length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    reply.body = received.mid(end + 4);
    return reply.body.size() >= length || socket.state() == QAbstractSocket::UnconnectedState;
  };
  (void)QTest::qWaitFor(complete, kWaitMs);
  const QList<QByteArray> statusLine = reply.head.split('\n').value(0).split(' ');
  if (statusLine.size() >= 2 && statusLine[0].startsWith("HTTP/"))
    reply.status = statusLine[1].toInt();
  return reply;
}

QByteArray Get(const QByteArray& target, const QByteArray& method = "GET") {
  return method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

class FeedServerTest : public ::testing::Test {
 protected:
  void Start(const FeedServer::Limits& limits = {}) {
    m_hub.Update(Snapshot(0), FeedHub::Reason::Change);
    m_server = std::make_unique<FeedServer>(m_hub, limits);
    ASSERT_EQ(m_server->Listen(QHostAddress::LocalHost, 0), QString());
    m_port = m_server->Port();
  }

  FeedHub m_hub{0ms};
  std::unique_ptr<FeedServer> m_server;
  uint16_t m_port = 0;
};

// The four routes answer; anything else, whatever the method, is not found.
TEST_F(FeedServerTest, OnlyTheFixedRoutesExist) {
  Start();
  struct Case {
    QByteArray method;
    QByteArray target;
    int status;
    QByteArray type;      // the Content-Type's start, for 200
    QByteArray contains;  // in the body, for 200
  };
  const Case cases[] = {
      {"GET", "/", 200, "text/html", "/overlay"},
      {"GET", "/state.json", 200, "application/json", "\"version\":1"},
      {"GET", "/state.json?x=1", 200, "application/json", "\"sequence\":1"},
      {"GET", "/overlay", 200, "text/html", "new WebSocket"},
      {"GET", "/overlay?fg=ff0000&layout=stack", 200, "text/html", "/state.json"},
      {"GET", "/stateXjson", 404, "", ""},
      {"GET", "/state.json/x", 404, "", ""},
      {"GET", "/overlay.html", 404, "", ""},
      {"GET", "/index.html", 404, "", ""},
      {"GET", "/ws", 404, "", ""},  // without the upgrade it is no route
      {"GET", "/../etc/passwd", 404, "", ""},
      {"POST", "/state.json", 404, "", ""},
      {"PUT", "/", 404, "", ""},
      {"DELETE", "/overlay", 404, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.method + " " + c.target).toStdString());
    const HttpReply reply = Exchange(m_port, Get(c.target, c.method));
    EXPECT_EQ(reply.status, c.status);
    if (c.status != 200) continue;
    EXPECT_TRUE(reply.head.toLower().contains("content-type: " + c.type)) << reply.head.data();
    EXPECT_TRUE(reply.body.contains(c.contains));
  }
  EXPECT_EQ(Exchange(m_port, Get("/state.json")).body, m_hub.Document());
}

// The overlay is whole without anything from elsewhere: no outside fonts,
// scripts or styles.
TEST_F(FeedServerTest, OverlayNeedsNothingFromOutside) {
  Start();
  const QByteArray page = Exchange(m_port, Get("/overlay")).body;
  ASSERT_FALSE(page.isEmpty());
  for (const char* outside : {"http://", "https://", "//fonts", "@import", "src=", "url("})
    EXPECT_FALSE(page.contains(outside)) << outside;
}

// A request larger than the bound is not served: the connection closes, and
// the server goes on serving others.
TEST_F(FeedServerTest, OversizedRequestIsRefused) {
  Start();
  for (const QByteArray& request :
       {QByteArray("GET /state.json HTTP/1.1\r\nHost: x\r\nX-Pad: ") + QByteArray(100000, 'a') +
            "\r\n\r\n",
        QByteArray("GET /state.json?") + QByteArray(20000, 'q') + " HTTP/1.1\r\n\r\n",
        QByteArray("GET /state.json HTTP/1.1\r\nContent-Length: 50000\r\n\r\n") +
            QByteArray(50000, 'b')}) {
    const HttpReply reply = Exchange(m_port, request);
    EXPECT_NE(reply.status, 200);
  }
  EXPECT_EQ(Exchange(m_port, Get("/state.json")).status, 200);
}

// A port taken by someone else: the feed says so in its status and in the
// log, and stays off.
TEST(LiveFeedTest, PortInUseIsReported) {
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
  LiveFeed feed(0ms);
  QStringList log;
  feed.SetLog([&log](const QString& line) { log << line; });
  QSignalSpy status(&feed, &LiveFeed::statusChanged);
  feed.Apply({true, QStringLiteral("127.0.0.1"), taken.serverPort()});
  EXPECT_TRUE(feed.Failed());
  EXPECT_EQ(feed.Server(), nullptr);
  EXPECT_EQ(status.count(), 1);
  const QString where = QStringLiteral("127.0.0.1:%1").arg(taken.serverPort());
  EXPECT_TRUE(feed.StatusText().contains(QStringLiteral("cannot listen on ") + where))
      << feed.StatusText().toStdString();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(QStringLiteral("cannot listen on ") + where));
  EXPECT_TRUE(log[0].contains(QStringLiteral("in use"))) << log[0].toStdString();

  // Once the port is free, applying again listens.
  const uint16_t port = taken.serverPort();
  taken.close();
  feed.Apply({true, QStringLiteral("127.0.0.1"), port});
  EXPECT_FALSE(feed.Failed());
  ASSERT_NE(feed.Server(), nullptr);
  EXPECT_EQ(Exchange(port, Get("/")).status, 200);
}

// Off, the feed holds no listening socket at all; on, exactly one.
TEST(LiveFeedTest, OffMeansNoListeningSocket) {
  const std::set<std::string> before = ListeningTcpSockets();
  LiveFeed feed(0ms);
  feed.Apply({false, QStringLiteral("127.0.0.1"), 0});
  feed.Hub().Update(Snapshot(1), FeedHub::Reason::Change);
  EXPECT_EQ(ListeningTcpSockets(), before);
  feed.Apply({true, QStringLiteral("127.0.0.1"), 0});
  ASSERT_NE(feed.Server(), nullptr);
  EXPECT_EQ(ListeningTcpSockets().size(), before.size() + 1);
  feed.Apply({false, QStringLiteral("127.0.0.1"), 0});
  EXPECT_EQ(feed.Server(), nullptr);
  EXPECT_EQ(ListeningTcpSockets(), before);
}

// A WebSocket client of the test: the documents it received, in order.
struct WsClient {
  explicit WsClient(uint16_t port, const QString& path = QStringLiteral("/ws")) {
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                     [this](const QString& text) { documents << text.toUtf8(); });
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(port).arg(path)));
  }
  int LastScore() const {
    if (documents.isEmpty()) return -1;
    const QJsonObject object = QJsonDocument::fromJson(documents.last()).object();
    return object.value("teams").toArray()[0].toObject().value("score").toInt();
  }
  QWebSocket socket;
  QList<QByteArray> documents;
};

// 200 clients at once each get the document now and on every change after.
TEST_F(FeedServerTest, TwoHundredClientsGetEveryChange) {
  Start();
  constexpr int kClients = 200;
  std::vector<std::unique_ptr<WsClient>> clients;
  for (int i = 0; i < kClients; ++i) clients.push_back(std::make_unique<WsClient>(m_port));
  const auto allAt = [&](int score) {
    for (const auto& client : clients)
      if (client->LastScore() != score) return false;
    return true;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return allAt(0); }, 60000));
  EXPECT_EQ(m_server->ClientCount(), kClients);
  constexpr int kChanges = 5;
  for (int score = 1; score <= kChanges; ++score) {
    m_hub.Update(Snapshot(score), FeedHub::Reason::Change);
    ASSERT_TRUE(QTest::qWaitFor([&] { return allAt(score); }, 60000)) << score;
  }
  for (const auto& client : clients) {
    ASSERT_EQ(client->documents.size(), kChanges + 1);
    for (int i = 0; i <= kChanges; ++i) {
      const QJsonObject object = QJsonDocument::fromJson(client->documents[i]).object();
      EXPECT_EQ(object.value("sequence").toInt(), i + 1);
    }
  }
  clients.clear();
  EXPECT_TRUE(QTest::qWaitFor([&] { return m_server->ClientCount() == 0; }, kWaitMs));
}

// An upgrade on any other path is no feed.
TEST_F(FeedServerTest, WebSocketOnlyOnWs) {
  Start();
  WsClient other(m_port, QStringLiteral("/overlay"));
  (void)QTest::qWaitFor([&] { return other.socket.state() == QAbstractSocket::UnconnectedState; },
                        kWaitMs);
  EXPECT_EQ(other.socket.state(), QAbstractSocket::UnconnectedState);
  EXPECT_TRUE(other.documents.isEmpty());
  EXPECT_EQ(m_server->ClientCount(), 0);
}

// A WebSocket client that asks for the upgrade and then never reads: a plain
// socket with a small receive buffer.
class StuckClient {
 public:
  explicit StuckClient(uint16_t port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const char handshake[] =
        "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    m_connected = m_connected && ::send(m_fd, handshake, sizeof handshake - 1, 0) > 0;
  }
  ~StuckClient() { ::close(m_fd); }
  StuckClient(const StuckClient&) = delete;
  StuckClient& operator=(const StuckClient&) = delete;
  bool Connected() const { return m_connected; }

 private:
  int m_fd = -1;
  bool m_connected = false;
};

// A large document: every panel slot configured with a long address.
FeedSnapshot LargeSnapshot(int32_t score1) {
  FeedSnapshot snapshot = Snapshot(score1);
  FeedLinkState link;
  for (int i = 0; i < 16; ++i)
    link.panels.push_back({i / 4 + 1, i % 4 + 1, std::string(59, 'p'), 700u + i, false});
  snapshot.link = link;
  return snapshot;
}

// A client that never reads holds nobody up: the others get every change
// while it falls behind, and it is dropped.
TEST_F(FeedServerTest, StuckClientIsDroppedWithoutDelayingOthers) {
  FeedServer::Limits limits;
  limits.behindBytes = 16 * 1024;
  limits.maxMissed = 5;
  Start(limits);
  QSignalSpy dropped(m_server.get(), &FeedServer::clientDropped);
  WsClient fast(m_port);
  StuckClient stuck(m_port);
  ASSERT_TRUE(stuck.Connected());
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_server->ClientCount() == 2; }, kWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return fast.LastScore() == 0; }, kWaitMs));
  int score = 0;
  // Enough to fill any loopback buffer many times over.
  while (dropped.count() == 0 && score < 20000) {
    m_hub.Update(LargeSnapshot(++score), FeedHub::Reason::Change);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fast.LastScore() == score; }, kWaitMs)) << score;
  }
  EXPECT_EQ(dropped.count(), 1);
  EXPECT_EQ(m_server->ClientCount(), 1);
  EXPECT_EQ(fast.documents.size(), score + 1);
  // The one left goes on getting every change.
  m_hub.Update(LargeSnapshot(++score), FeedHub::Reason::Change);
  EXPECT_TRUE(QTest::qWaitFor([&] { return fast.LastScore() == score; }, kWaitMs));
}

}  // namespace
