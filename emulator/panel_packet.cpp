/*
 * Turns the raw bytes of one packet into Qt types and then into the texts a panel shows.
 * DecodePacket copies the fields from ReadPacketFields and puts the names into byte arrays.
 * MakePanelTexts converts those names to strings, writes the scores as numbers and formats the
 * clock.
 */
#include "emulator/panel_packet.h"

#include <algorithm>

#include "match/clock_texts.h"
#include "platform/ui/ansi_text.h"

namespace {

QByteArray ToByteArray(const std::string& bytes) {
  // Copies exactly bytes.size() bytes, including any zero bytes.
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

DecodedPacket DecodePacket(const PacketBytes& packet) {
  const PacketFields fields = ReadPacketFields(packet);
  DecodedPacket decoded;
  decoded.kind = fields.kind;
  decoded.runFlag = fields.runFlag;
  decoded.team1 = ToByteArray(fields.team1);
  decoded.team2 = ToByteArray(fields.team2);
  decoded.score1 = fields.score1;
  decoded.score2 = fields.score2;
  decoded.timeFormat = fields.timeFormat;
  decoded.elapsedSeconds = fields.elapsedSeconds;
  return decoded;
}

PanelTexts MakePanelTexts(const DecodedPacket& packet) {
  PanelTexts texts;
  texts.team1 =
      AnsiToQString(packet.team1.constData(), static_cast<std::size_t>(packet.team1.size()));
  texts.team2 =
      AnsiToQString(packet.team2.constData(), static_cast<std::size_t>(packet.team2.size()));
  texts.score1 = QString::number(packet.score1);
  texts.score2 = QString::number(packet.score2);
  const ClockTexts clock =
      FormatClockTexts(std::max<int64_t>(packet.elapsedSeconds, 0), packet.timeFormat);
  // The large text is used when the format has one; otherwise the small text is used.
  texts.clock = QString::fromStdString(clock.large.value_or(clock.small));
  // Only a run flag of exactly 1 counts as running; a flag of 2 gives false.
  texts.running = packet.runFlag == 1;
  return texts;
}
