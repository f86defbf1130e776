#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "panel/state_packet.h"

// What a display panel makes of the byte stream of one connection: the stream
// carries 144-byte packets back to back with no framing, and TCP may hand them
// over split anywhere or several at once.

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
struct DecodedPacket {
  uint32_t kind = 0;
  int32_t runFlag = 0;
  QByteArray team1;
  QByteArray team2;
  int32_t score1 = 0;
  int32_t score2 = 0;
  int32_t timeFormat = 0;
  int64_t elapsedSeconds = 0;
};

DecodedPacket DecodePacket(const PacketBytes& packet);

// The texts a panel shows for a packet of kind 1.
struct PanelTexts {
  QString team1;
  QString team2;
  QString score1;
  QString score2;
  // The large clock text in the packet's format; the small text (hours of the
  // day, minutes, seconds) for a format outside 0 to 3, which has no large text.
  QString clock;
  bool running = false;
};

// A negative elapsed count is shown as 0, as the operator's own window does.
PanelTexts MakePanelTexts(const DecodedPacket& packet);
