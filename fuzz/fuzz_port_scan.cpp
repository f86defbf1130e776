// The port-list scan on a text that fills its whole buffer without a
// terminator: it must never read past the buffer (the sanitizer sees the
// input's exact extent), it clears the slots' reserved bytes, and a text that
// cannot begin a number yields no port at all.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "panel/panel_config.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool CanBeginNumber(const char* text, std::size_t size) {
  std::size_t i = 0;
  while (i < size && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < size && (text[i] == '+' || text[i] == '-')) ++i;
  return i < size && std::isdigit(static_cast<unsigned char>(text[i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // A copy of exactly the input's length, so any read beyond it is caught.
  const std::vector<char> text(data, data + size);
  PortSlot slots[kSlotsPerPanel];
  std::memset(slots, 0xEE, sizeof slots);
  ScanPorts(text.data(), text.size(), slots);

  for (const PortSlot& slot : slots) Check(slot.reserved == 0);
  const std::size_t length = size == 0 ? 0 : strnlen(text.data(), text.size());
  if (!CanBeginNumber(text.data(), length)) {
    for (const PortSlot& slot : slots) Check(slot.port == 0);
  }

  // The field as the file holds it: never more than its 36 bytes are read.
  PortSlot fromField[kSlotsPerPanel];
  ScanPorts(text.data(), size < kPortsTextSize ? size : kPortsTextSize, fromField);
  if (size <= kPortsTextSize) Check(std::memcmp(fromField, slots, sizeof slots) == 0);
  return 0;
}
