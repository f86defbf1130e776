#include "emulator/packet_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// A packet whose every byte tells where it stands, so a packet cut or joined in
// the wrong place cannot compare equal.
PacketBytes NumberedPacket(unsigned char seed) {
  PacketBytes packet;
  for (std::size_t i = 0; i < packet.size(); ++i)
    packet[i] = static_cast<unsigned char>(seed + i * 7);
  return packet;
}

// Whatever the pieces the stream arrives in, the assembler yields exactly the
// whole packets in order and holds back only the unfinished tail.
TEST(PacketAssemblerTest, SplitsTable) {
  struct Case {
    const char* name;
    std::size_t packets;              // packets in the stream
    std::size_t streamBytes;          // bytes of the stream fed (may end mid-packet)
    std::vector<std::size_t> pieces;  // piece sizes; the last piece takes the rest
  };
  const Case cases[] = {
      {"empty input", 0, 0, {0}},
      {"one byte at a time", 2, 288, std::vector<std::size_t>(288, 1)},
      {"143 then 1", 1, 144, {143, 1}},
      {"two and a half at once", 3, 360, {360}},
      {"two and a half, then the rest", 3, 432, {360, 72}},
      {"tail and next packet in one piece", 2, 288, {100, 188}},
      {"empty pieces between", 1, 144, {0, 144, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> stream;
    for (std::size_t p = 0; p < c.packets; ++p) {
      const PacketBytes packet = NumberedPacket(static_cast<unsigned char>(p * 31 + 1));
      stream.insert(stream.end(), packet.begin(), packet.end());
    }
    ASSERT_LE(c.streamBytes, stream.size());

    PacketAssembler assembler;
    std::vector<PacketBytes> got;
    std::size_t at = 0;
    for (std::size_t size : c.pieces) {
      size = std::min(size, c.streamBytes - at);
      for (const PacketBytes& packet : assembler.Append(stream.data() + at, size))
        got.push_back(packet);
      at += size;
    }
    ASSERT_EQ(at, c.streamBytes);

    const std::size_t whole = c.streamBytes / kStatePacketSize;
    ASSERT_EQ(got.size(), whole);
    for (std::size_t p = 0; p < whole; ++p)
      EXPECT_EQ(got[p], NumberedPacket(static_cast<unsigned char>(p * 31 + 1))) << "packet " << p;
    EXPECT_EQ(assembler.Pending(), c.streamBytes % kStatePacketSize);
  }
}

// Numbers are read at their packed offsets in little-endian order, whatever
// the bytes beside them hold.
TEST(ReadPacketFieldsTest, FieldsAtTheirOffsets) {
  PacketBytes packet;
  packet.fill(0xEE);
  const auto put = [&packet](std::size_t at, std::initializer_list<unsigned char> bytes) {
    std::copy(bytes.begin(), bytes.end(), packet.begin() + static_cast<std::ptrdiff_t>(at));
  };
  put(0, {0x05, 0x00, 0x00, 0x00});
  put(108, {0x01, 0x02, 0x00, 0x00});
  put(112, {0xFF, 0xFF, 0xFF, 0xFF});
  put(116, {0x03, 0x00, 0x00, 0x00});
  put(120, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80});
  const PacketFields decoded = ReadPacketFields(packet);
  EXPECT_EQ(decoded.kind, 5u);
  EXPECT_EQ(decoded.score1, 0x0201);
  EXPECT_EQ(decoded.score2, -1);
  EXPECT_EQ(decoded.timeFormat, 3);
  EXPECT_EQ(decoded.elapsedSeconds, INT64_MIN + 1);
  EXPECT_EQ(decoded.team1, std::string(kTeamNameSize, '\xEE'));
}

}  // namespace
