#include "emulator/panel_packet.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "match/clock_texts.h"
#include "platform/ui/ansi_text.h"

namespace {

// Packet offsets of the fields: the match state image starts at byte 4.
constexpr std::size_t kBody = offsetof(StatePacket, matchState);
constexpr std::size_t kRunFlagAt = kBody + offsetof(MatchState, runFlag);
constexpr std::size_t kTeam1At = kBody + offsetof(MatchState, team1);
constexpr std::size_t kTeam2At = kBody + offsetof(MatchState, team2);
constexpr std::size_t kScore1At = kBody + offsetof(MatchState, score1);
constexpr std::size_t kScore2At = kBody + offsetof(MatchState, score2);
constexpr std::size_t kTimeFormatAt = kBody + offsetof(MatchState, timeFormat);
constexpr std::size_t kElapsedAt = kBody + offsetof(MatchState, elapsedSeconds);

// The packet is packed: numbers sit at offsets that need not suit their type,
// so they are copied out rather than read through a pointer. The byte order is
// the machine's own (little-endian, checked in state_packet.h).
template <typename T>
T ReadAt(const PacketBytes& packet, std::size_t offset) {
  static_assert(std::is_trivially_copyable_v<T>);
  T value;
  std::memcpy(&value, packet.data() + offset, sizeof value);
  return value;
}

QByteArray ReadName(const PacketBytes& packet, std::size_t offset) {
  const auto* begin = reinterpret_cast<const char*>(packet.data() + offset);
  const auto* end = std::find(begin, begin + kTeamNameSize, '\0');
  return QByteArray(begin, end - begin);
}

}  // namespace

std::vector<PacketBytes> PacketAssembler::Append(const unsigned char* data, std::size_t size) {
  std::vector<PacketBytes> whole;
  while (size > 0) {
    const std::size_t take = std::min(size, m_partial.size() - m_filled);
    std::memcpy(m_partial.data() + m_filled, data, take);
    m_filled += take;
    data += take;
    size -= take;
    if (m_filled == m_partial.size()) {
      whole.push_back(m_partial);
      m_filled = 0;
    }
  }
  return whole;
}

DecodedPacket DecodePacket(const PacketBytes& packet) {
  DecodedPacket decoded;
  decoded.kind = ReadAt<uint32_t>(packet, offsetof(StatePacket, kind));
  decoded.runFlag = ReadAt<int32_t>(packet, kRunFlagAt);
  decoded.team1 = ReadName(packet, kTeam1At);
  decoded.team2 = ReadName(packet, kTeam2At);
  decoded.score1 = ReadAt<int32_t>(packet, kScore1At);
  decoded.score2 = ReadAt<int32_t>(packet, kScore2At);
  decoded.timeFormat = ReadAt<int32_t>(packet, kTimeFormatAt);
  decoded.elapsedSeconds = ReadAt<int64_t>(packet, kElapsedAt);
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
  texts.clock = QString::fromStdString(clock.large.value_or(clock.small));
  texts.running = packet.runFlag == 1;
  return texts;
}
