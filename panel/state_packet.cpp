/*
 * Fills a state packet with kind 1 and a raw byte copy of the match state.
 */
#include "panel/state_packet.h"

#include <cstring>

void BuildStatePacket(const MatchState& state, StatePacket& packet) {
  packet.kind = kStatePacketKind;
  // The copy fills the whole field, so nothing from an earlier build remains.
  std::memcpy(packet.matchState, &state, kMatchStateSize);
}
