#include "emulator/json_state_printer.h"

#include <QTcpServer>
#include <QTcpSocket>

#include "panel/state_packet.h"

FeedSnapshot SnapshotOfPacket(const DecodedPacket& packet) {
  FeedSnapshot snapshot;
  snapshot.team1 = packet.team1.toStdString();
  snapshot.team2 = packet.team2.toStdString();
  snapshot.score1 = packet.score1;
  snapshot.score2 = packet.score2;
  snapshot.elapsedSeconds = packet.elapsedSeconds;
  snapshot.running = packet.runFlag == 1;
  snapshot.timeFormat = packet.timeFormat;
  return snapshot;
}

JsonStatePrinter::JsonStatePrinter(QTcpServer& server, std::FILE* out)
    : m_server(server), m_out(out) {
  // Emitted when a connection is queued, before the window takes it (on
  // newConnection): this connection to its bytes comes before the window's.
  connect(&m_server, &QTcpServer::pendingConnectionAvailable, this,
          &JsonStatePrinter::WatchNewSockets);
}

JsonStatePrinter::~JsonStatePrinter() = default;

void JsonStatePrinter::WatchNewSockets() {
  for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) {
    if (m_streams.count(socket) != 0) continue;
    m_streams.emplace(socket, PacketAssembler());
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Look(socket); });
    connect(socket, &QObject::destroyed, this, [this, socket] { m_streams.erase(socket); });
  }
}

void JsonStatePrinter::Look(QTcpSocket* socket) {
  const auto found = m_streams.find(socket);
  if (found == m_streams.end()) return;
  // The window reads everything at each notification, so what the socket
  // holds now is exactly what arrived since the last one.
  const QByteArray bytes = socket->peek(socket->bytesAvailable());
  const auto packets = found->second.Append(reinterpret_cast<const unsigned char*>(bytes.data()),
                                            static_cast<std::size_t>(bytes.size()));
  for (const PacketBytes& packet : packets) {
    const DecodedPacket decoded = DecodePacket(packet);
    if (decoded.kind == kStatePacketKind) Print(decoded);
  }
}

void JsonStatePrinter::Print(const DecodedPacket& packet) {
  const FeedSnapshot snapshot = SnapshotOfPacket(packet);
  if (m_last && *m_last == snapshot) return;
  m_last = snapshot;
  const QByteArray line = BuildStateDocument(snapshot, ++m_sequence);
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), m_out);
  std::fputc('\n', m_out);
  std::fflush(m_out);
}
