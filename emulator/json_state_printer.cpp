/*
 * Turns packets into feed snapshots and prints one JSON line for each change. Take decodes a
 * packet and passes on only state packets; Print drops a snapshot equal to the last one printed,
 * and numbers the rest from 1.
 */
#include "emulator/json_state_printer.h"

#include "panel/state_packet.h"

FeedSnapshot SnapshotOfPacket(const DecodedPacket& packet) {
  FeedSnapshot snapshot;
  snapshot.team1 = packet.team1.toStdString();
  snapshot.team2 = packet.team2.toStdString();
  snapshot.score1 = packet.score1;
  snapshot.score2 = packet.score2;
  snapshot.elapsedSeconds = packet.elapsedSeconds;
  // Only a run flag of exactly 1 counts as running; 0, 2 or -1 read as stopped.
  snapshot.running = packet.runFlag == 1;
  snapshot.timeFormat = packet.timeFormat;
  return snapshot;
}

void JsonStatePrinter::Take(const PacketBytes& packet) {
  const DecodedPacket decoded = DecodePacket(packet);
  if (decoded.kind == kStatePacketKind) Print(decoded);
}

void JsonStatePrinter::Print(const DecodedPacket& packet) {
  const FeedSnapshot snapshot = SnapshotOfPacket(packet);
  // m_last starts empty, so the first state packet always prints.
  if (m_last && *m_last == snapshot) return;
  m_last = snapshot;
  const QByteArray line = BuildStateDocument(snapshot, ++m_sequence);
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), m_out);
  std::fputc('\n', m_out);
  // Flushed per line, so a reader of the stream gets each state at once.
  std::fflush(m_out);
}
