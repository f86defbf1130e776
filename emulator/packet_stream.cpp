#include "emulator/packet_stream.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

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

std::string ReadName(const PacketBytes& packet, std::size_t offset) {
  const auto* begin = reinterpret_cast<const char*>(packet.data() + offset);
  const auto* end = std::find(begin, begin + kTeamNameSize, '\0');
  return std::string(begin, end);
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

PacketFields ReadPacketFields(const PacketBytes& packet) {
  PacketFields fields;
  fields.kind = ReadAt<uint32_t>(packet, offsetof(StatePacket, kind));
  fields.runFlag = ReadAt<int32_t>(packet, kRunFlagAt);
  fields.team1 = ReadName(packet, kTeam1At);
  fields.team2 = ReadName(packet, kTeam2At);
  fields.score1 = ReadAt<int32_t>(packet, kScore1At);
  fields.score2 = ReadAt<int32_t>(packet, kScore2At);
  fields.timeFormat = ReadAt<int32_t>(packet, kTimeFormatAt);
  fields.elapsedSeconds = ReadAt<int64_t>(packet, kElapsedAt);
  return fields;
}
