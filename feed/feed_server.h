#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>

class FeedHub;
class QHttpServer;
class QWebSocket;
class BoundedTcpServer;

// The local feed: a read-only HTTP server over the hub's document.
//
//   GET /            a page linking to the two below
//   GET /state.json  the document published last
//   GET /ws          a WebSocket: the document on every publication
//   GET /overlay     the streaming overlay page (from the resources)
//
// Nothing else exists (404, whatever the method). Every request must fit in
// a bound; a connection that sends more is closed. A WebSocket client that
// does not keep up gets only the newest document once it has room again, and
// is dropped when it has missed too many: its socket never holds more than
// about one bound's worth of unsent documents, and no send ever waits for it.
class FeedServer : public QObject {
  Q_OBJECT

 public:
  struct Limits {
    // A request's bytes (request line, headers, anything after them) before
    // it is answered.
    int64_t maxRequestBytes = 8 * 1024;
    // Unsent bytes a WebSocket client may have before it counts as behind.
    int64_t behindBytes = 64 * 1024;
    // Publications a client behind may miss in a row before it is dropped
    // (25 is five seconds at the hub's rate).
    int maxMissed = 25;
  };

  // hub must outlive the server.
  explicit FeedServer(FeedHub& hub, QObject* parent = nullptr);
  FeedServer(FeedHub& hub, const Limits& limits, QObject* parent = nullptr);
  ~FeedServer() override;
  Q_DISABLE_COPY_MOVE(FeedServer)

  // Starts listening. Returns an empty text, or why it cannot listen (the
  // system's words, such as "The bound address is already in use").
  [[nodiscard]] QString Listen(const QHostAddress& address, uint16_t port);
  [[nodiscard]] bool IsListening() const;
  [[nodiscard]] uint16_t Port() const;
  [[nodiscard]] int ClientCount() const { return static_cast<int>(m_clients.size()); }

 signals:
  // A WebSocket client was closed for falling behind.
  void clientDropped();

 private:
  struct Client;
  void RegisterRoutes();
  void AcceptWebSockets();
  void Broadcast(const QByteArray& document);
  void SendPending(QWebSocket* socket);
  void Drop(QWebSocket* socket);
  void Forget(QWebSocket* socket);

  FeedHub& m_hub;
  const Limits m_limits;
  std::unique_ptr<QHttpServer> m_http;
  BoundedTcpServer* m_tcp = nullptr;  // owned by m_http once bound
  std::map<QWebSocket*, std::unique_ptr<Client>> m_clients;
};
