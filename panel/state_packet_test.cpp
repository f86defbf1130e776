#include "panel/state_packet.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The packet is the kind word 1 followed by the match state, byte for byte, and
// the panel finds every field at its fixed offset.
TEST(StatePacketTest, KindWordThenMatchStateImage) {
  MatchState state{};
  state.runFlag = 1;
  std::strcpy(state.team1, "Home");
  std::strcpy(state.team2, "Away");
  state.score1 = 3;
  state.score2 = -2;
  state.timeFormat = 2;
  state.elapsedSeconds = 0x0102030405060708;
  state.startTime.wYear = 2026;
  state.startTime.wMilliseconds = 0xabcd;

  StatePacket packet;
  std::memset(&packet, 0xee, sizeof packet);
  BuildStatePacket(state, packet);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&packet);

  const unsigned char kind[] = {0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(bytes, kind, 4), 0);
  EXPECT_EQ(std::memcmp(bytes + 4, &state, kMatchStateSize), 0);
  EXPECT_EQ(bytes[4], 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 8), "Home");
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 58), "Away");
  EXPECT_EQ(bytes[108], 3);
  EXPECT_EQ(bytes[112], 0xfe);
  EXPECT_EQ(bytes[116], 2);
  EXPECT_EQ(bytes[120], 0x08);
  EXPECT_EQ(bytes[127], 0x01);
  EXPECT_EQ(bytes[128], 2026 & 0xff);
  EXPECT_EQ(bytes[142], 0xcd);
  EXPECT_EQ(bytes[143], 0xab);
}

}  // namespace
