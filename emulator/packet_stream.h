#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "panel/state_packet.h"

// What a display panel makes of the byte stream of one connection: the stream
// carries 144-byte packets back to back with no framing, and TCP may hand them
// over split anywhere or several at once. Free of Qt, so the fuzz targets and
// the thread sanitizer build reach it.

using PacketBytes = std::array<unsigned char, kStatePacketSize>;

// Cuts one connection's stream into whole packets. At most one packet's worth
// of bytes less one is ever held back, however the peer writes.
class PacketAssembler {
 public:
  // Takes the next bytes of the stream and returns every packet they complete,
  // in stream order.
  std::vector<PacketBytes> Append(const unsigned char* data, std::size_t size);
  // Bytes of a packet begun but not yet complete.
  [[nodiscard]] std::size_t Pending() const { return m_filled; }

 private:
  PacketBytes m_partial{};
  std::size_t m_filled = 0;
};

// The fields of one packet as the panel reads them. Names are the raw
// Windows-1250 bytes up to their terminator, or all 50 bytes of a field that
// holds none (never read into the next field).
struct PacketFields {
  uint32_t kind = 0;
  int32_t runFlag = 0;
  std::string team1;
  std::string team2;
  int32_t score1 = 0;
  int32_t score2 = 0;
  int32_t timeFormat = 0;
  int64_t elapsedSeconds = 0;
};

PacketFields ReadPacketFields(const PacketBytes& packet);
