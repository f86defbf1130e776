// The panel emulator's stream reader on any byte stream, handed over in any
// pieces: the packets come out byte for byte as the stream's consecutive
// 144-byte slices, the assembler holds back exactly the unfinished tail, and
// reading a packet's fields stays inside the packet (the sanitizer sees each
// packet's exact extent).
//
// Input: one byte n, then n + 1 piece sizes of one byte each (0 to 255, used
// in turn, round and round), then the stream. A piece of size 0 is an empty
// hand-over.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "emulator/packet_stream.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

template <typename T>
T ReadAt(const unsigned char* packet, std::size_t offset) {
  T value;
  std::memcpy(&value, packet + offset, sizeof value);
  return value;
}

std::string NameAt(const unsigned char* packet, std::size_t offset) {
  const auto* name = reinterpret_cast<const char*>(packet + offset);
  return std::string(name, strnlen(name, kTeamNameSize));
}

// The fields read against the packet's bytes at the offsets state_packet.h
// lists, from a copy of exactly the packet's size.
void CheckFields(const PacketBytes& packet) {
  const auto copy = std::make_unique<PacketBytes>(packet);
  const PacketFields fields = ReadPacketFields(*copy);
  const unsigned char* bytes = packet.data();
  Check(fields.kind == ReadAt<uint32_t>(bytes, 0));
  Check(fields.runFlag == ReadAt<int32_t>(bytes, 4));
  Check(fields.team1 == NameAt(bytes, 8));
  Check(fields.team2 == NameAt(bytes, 58));
  Check(fields.score1 == ReadAt<int32_t>(bytes, 108));
  Check(fields.score2 == ReadAt<int32_t>(bytes, 112));
  Check(fields.timeFormat == ReadAt<int32_t>(bytes, 116));
  Check(fields.elapsedSeconds == ReadAt<int64_t>(bytes, 120));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t pieceCount = std::min<std::size_t>(data[0] + 1u, size - 1);
  const std::vector<std::size_t> pieces(data + 1, data + 1 + pieceCount);
  // A copy of exactly the stream's length, so any read beyond it is caught.
  const std::vector<unsigned char> stream(data + 1 + pieceCount, data + size);

  // Pieces that are all empty would never end: after one round of them the
  // rest goes at once.
  const bool allEmpty =
      std::all_of(pieces.begin(), pieces.end(), [](std::size_t p) { return p == 0; });
  PacketAssembler assembler;
  std::size_t at = 0;
  std::size_t packets = 0;
  std::size_t piece = 0;
  while (at < stream.size()) {
    std::size_t take = stream.size();
    if (!pieces.empty() && !(allEmpty && piece >= pieces.size()))
      take = pieces[piece % pieces.size()];
    ++piece;
    take = std::min(take, stream.size() - at);
    for (const PacketBytes& packet : assembler.Append(stream.data() + at, take)) {
      const std::size_t begin = packets * kStatePacketSize;
      Check(begin + kStatePacketSize <= at + take);
      Check(std::memcmp(packet.data(), stream.data() + begin, kStatePacketSize) == 0);
      CheckFields(packet);
      ++packets;
    }
    at += take;
    Check(packets == at / kStatePacketSize);
    Check(assembler.Pending() == at % kStatePacketSize);
  }
  Check(packets == stream.size() / kStatePacketSize);
  Check(assembler.Pending() == stream.size() % kStatePacketSize);
  return 0;
}
