#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

#include "emulator/panel_packet.h"
#include "feed/state_document.h"

// kelvo-panel --json: one line on `out` per changed state, the live feed's
// document (without "link": a panel has none) of the packets of kind 1 the
// window receives. The window hands it every whole packet it takes, from
// every connection on every port; the sequence number counts the lines.
class JsonStatePrinter {
 public:
  // `out` stays open for the printer's life.
  explicit JsonStatePrinter(std::FILE* out) : m_out(out) {}

  void Take(const PacketBytes& packet);

 private:
  void Print(const DecodedPacket& packet);

  std::FILE* m_out;
  std::optional<FeedSnapshot> m_last;
  uint64_t m_sequence = 0;
};

// The snapshot of a decoded packet: no link.
FeedSnapshot SnapshotOfPacket(const DecodedPacket& packet);
