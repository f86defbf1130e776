#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "match/match_state.h"

// The one message the panels receive: 144 bytes, little-endian, no framing on
// the stream.
//
//   offset  size  field
//        0     4  kind, always 1
//        4   140  the match state image, byte for byte (so the run flag lands
//                 at 4, the team names at 8 and 58, the scores at 108 and 112,
//                 the time format at 116, the elapsed seconds at 120 and the
//                 start time at 128)
#pragma pack(push, 1)
struct StatePacket {
  uint32_t kind;
  unsigned char matchState[kMatchStateSize];
};
#pragma pack(pop)

inline constexpr uint32_t kStatePacketKind = 1;
inline constexpr std::size_t kStatePacketSize = sizeof(StatePacket);

static_assert(std::endian::native == std::endian::little,
              "the packet is sent as it stands in memory");
static_assert(sizeof(StatePacket) == 144);
static_assert(offsetof(StatePacket, kind) == 0);
static_assert(offsetof(StatePacket, matchState) == 4);
static_assert(offsetof(StatePacket, matchState) + offsetof(MatchState, team1) == 8);
static_assert(offsetof(StatePacket, matchState) + offsetof(MatchState, team2) == 58);
static_assert(offsetof(StatePacket, matchState) + offsetof(MatchState, score1) == 108);
static_assert(offsetof(StatePacket, matchState) + offsetof(MatchState, score2) == 112);
static_assert(offsetof(StatePacket, matchState) + offsetof(MatchState, timeFormat) == 116);
static_assert(offsetof(StatePacket, matchState) + offsetof(MatchState, elapsedSeconds) == 120);
static_assert(offsetof(StatePacket, matchState) + offsetof(MatchState, startTime) == 128);

// Rebuilds the whole packet from the match state as it stands.
void BuildStatePacket(const MatchState& state, StatePacket& packet);
