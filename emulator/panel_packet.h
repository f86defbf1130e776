#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "emulator/packet_stream.h"

// The fields of one packet as the panel reads them, for the Qt side. Names are
// the raw Windows-1250 bytes up to their terminator, or all 50 bytes of a
// field that holds none (never read into the next field).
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

  friend bool operator==(const PanelTexts&, const PanelTexts&) = default;
};

// A negative elapsed count is shown as 0, as the operator's own window does.
PanelTexts MakePanelTexts(const DecodedPacket& packet);
