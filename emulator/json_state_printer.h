#pragma once

#include <QObject>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>

#include "emulator/panel_packet.h"
#include "feed/state_document.h"

class QTcpServer;
class QTcpSocket;

// kelvo-panel --json: one line on `out` per changed state, the live feed's
// document (without "link": a panel has none) of the packets of kind 1 the
// window receives. It reads beside the window, never instead of it: it sees
// each connection's bytes just before the window takes them, by looking at
// them in the socket without reading. The sequence number counts the lines.
class JsonStatePrinter : public QObject {
  Q_OBJECT

 public:
  // server is the window's listener; its accepted sockets are its children
  // until they close. `out` stays open for the printer's life.
  JsonStatePrinter(QTcpServer& server, std::FILE* out);
  ~JsonStatePrinter() override;
  Q_DISABLE_COPY_MOVE(JsonStatePrinter)

 private:
  void WatchNewSockets();
  void Look(QTcpSocket* socket);
  void Print(const DecodedPacket& packet);

  QTcpServer& m_server;
  std::FILE* m_out;
  std::map<QTcpSocket*, PacketAssembler> m_streams;
  std::optional<FeedSnapshot> m_last;
  uint64_t m_sequence = 0;
};

// The snapshot of a decoded packet: no link.
FeedSnapshot SnapshotOfPacket(const DecodedPacket& packet);
