#include "feed/feed_server.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <vector>

#include "feed/feed_hub.h"

// Accepts connections whose unread request bytes stay within a bound. The
// socket buffers at most the bound (so a client sending without end costs
// nothing beyond it), and one that reaches it without being answered is
// closed: a request that large is none this server serves.
class BoundedTcpServer final : public QTcpServer {
 public:
  BoundedTcpServer(int64_t maxRequestBytes, QObject* parent)
      : QTcpServer(parent), m_maxRequestBytes(maxRequestBytes) {}

 protected:
  void incomingConnection(qintptr handle) override {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
      delete socket;
      return;
    }
    socket->setReadBufferSize(m_maxRequestBytes);
    // Connected before the HTTP server's own handler, so it sees the bytes
    // first; the close is queued, since that handler still runs for them.
    connect(socket, &QTcpSocket::readyRead, socket, [socket, limit = m_maxRequestBytes] {
      if (socket->bytesAvailable() < limit) return;
      QMetaObject::invokeMethod(socket, &QTcpSocket::abort, Qt::QueuedConnection);
    });
    addPendingConnection(socket);
  }

 private:
  const int64_t m_maxRequestBytes;
};

namespace {

const QByteArray kJson = QByteArrayLiteral("application/json");
const QByteArray kHtml = QByteArrayLiteral("text/html; charset=utf-8");

QByteArray Resource(const QString& name) {
  QFile file(QStringLiteral(":/feed/") + name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QHttpServerResponse Response(const QByteArray& mimeType, const QByteArray& body) {
  QHttpServerResponse response(mimeType, body);
  // Always the state of the moment, never a cached one; and the type as given.
  response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
  response.addHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
  return response;
}

}  // namespace

struct FeedServer::Client {
  std::unique_ptr<QWebSocket> socket;
  // The newest document the client has not been sent, while it is behind.
  QByteArray pending;
  int missed = 0;
};

FeedServer::FeedServer(FeedHub& hub, QObject* parent) : FeedServer(hub, Limits{}, parent) {}

FeedServer::FeedServer(FeedHub& hub, const Limits& limits, QObject* parent)
    : QObject(parent), m_hub(hub), m_limits(limits), m_http(std::make_unique<QHttpServer>()) {
  RegisterRoutes();
  connect(m_http.get(), &QHttpServer::newWebSocketConnection, this, &FeedServer::AcceptWebSockets);
  connect(&m_hub, &FeedHub::documentChanged, this, &FeedServer::Broadcast);
}

FeedServer::~FeedServer() {
  // The sockets go before the HTTP server that made them.
  for (auto& [socket, client] : m_clients) client->socket->disconnect(this);
  m_clients.clear();
}

void FeedServer::RegisterRoutes() {
  // The rules are regular expressions of the path: the dot is escaped.
  m_http->route(QStringLiteral("/"), QHttpServerRequest::Method::Get,
                [] { return Response(kHtml, Resource(QStringLiteral("index.html"))); });
  m_http->route(QStringLiteral("/state\\.json"), QHttpServerRequest::Method::Get, [this] {
    if (m_hub.Document().isEmpty())
      return QHttpServerResponse(QHttpServerResponse::StatusCode::ServiceUnavailable);
    return Response(kJson, m_hub.Document());
  });
  // The WebSocket server takes an upgrade over once this route has accepted
  // it, and answers the handshake itself: nothing is written here then.
  m_http->route(QStringLiteral("/ws"), QHttpServerRequest::Method::Get,
                [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                  if (request.value(QByteArrayLiteral("upgrade"))
                          .compare(QByteArrayLiteral("websocket"), Qt::CaseInsensitive) != 0)
                    responder.write(QHttpServerResponder::StatusCode::NotFound);
                });
  m_http->route(QStringLiteral("/overlay"), QHttpServerRequest::Method::Get,
                [] { return Response(kHtml, Resource(QStringLiteral("overlay.html"))); });
}

QString FeedServer::Listen(const QHostAddress& address, uint16_t port) {
  if (m_tcp != nullptr) return QStringLiteral("The feed is already listening.");
  auto* tcp = new BoundedTcpServer(m_limits.maxRequestBytes, nullptr);
  if (!tcp->listen(address, port)) {
    const QString error = tcp->errorString();
    delete tcp;
    return error;
  }
  m_http->bind(tcp);  // takes it as its child
  m_tcp = tcp;
  return {};
}

bool FeedServer::IsListening() const { return m_tcp != nullptr && m_tcp->isListening(); }

uint16_t FeedServer::Port() const { return m_tcp != nullptr ? m_tcp->serverPort() : 0; }

void FeedServer::AcceptWebSockets() {
  while (m_http->hasPendingWebSocketConnections()) {
    std::unique_ptr<QWebSocket> socket = m_http->nextPendingWebSocketConnection();
    if (!socket) break;
    // Any path may ask for the upgrade; only /ws is one.
    if (socket->requestUrl().path() != QLatin1String("/ws")) {
      socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
      socket.release()->deleteLater();
      continue;
    }
    // Clients have nothing to say: a frame larger than a request is refused.
    socket->setMaxAllowedIncomingFrameSize(static_cast<quint64>(m_limits.maxRequestBytes));
    socket->setMaxAllowedIncomingMessageSize(static_cast<quint64>(m_limits.maxRequestBytes));
    QWebSocket* raw = socket.get();
    connect(raw, &QWebSocket::disconnected, this, [this, raw] { Forget(raw); });
    connect(raw, &QWebSocket::bytesWritten, this, [this, raw] { SendPending(raw); });
    auto client = std::make_unique<Client>();
    client->socket = std::move(socket);
    m_clients.emplace(raw, std::move(client));
    if (!m_hub.Document().isEmpty()) raw->sendTextMessage(QString::fromUtf8(m_hub.Document()));
  }
}

void FeedServer::Broadcast(const QByteArray& document) {
  // The text is made once for all clients; each send shares it.
  const QString text = QString::fromUtf8(document);
  std::vector<QWebSocket*> behind;
  for (auto& [socket, client] : m_clients) {
    if (socket->bytesToWrite() <= m_limits.behindBytes) {
      client->pending.clear();
      client->missed = 0;
      socket->sendTextMessage(text);
      continue;
    }
    client->pending = document;
    if (++client->missed > m_limits.maxMissed) behind.push_back(socket);
  }
  for (QWebSocket* socket : behind) Drop(socket);
}

void FeedServer::SendPending(QWebSocket* socket) {
  const auto found = m_clients.find(socket);
  if (found == m_clients.end()) return;
  Client& client = *found->second;
  if (client.pending.isEmpty() || socket->bytesToWrite() > m_limits.behindBytes) return;
  const QByteArray document = std::exchange(client.pending, QByteArray());
  client.missed = 0;
  socket->sendTextMessage(QString::fromUtf8(document));
}

void FeedServer::Drop(QWebSocket* socket) {
  socket->abort();
  Forget(socket);  // abort may have done so already
  emit clientDropped();
}

void FeedServer::Forget(QWebSocket* socket) {
  const auto found = m_clients.find(socket);
  if (found == m_clients.end()) return;
  // It may be inside one of its own signals: it goes once that has returned.
  QWebSocket* released = found->second->socket.release();
  released->disconnect(this);
  released->deleteLater();
  m_clients.erase(found);
}
