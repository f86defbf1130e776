// The dialog library's hexadecimal reader against the C library in the "C"
// locale: ParseHex32 is strtoull's magnitude (an optional sign and "0x"
// prefix, then hexadecimal digits) saturated at 32 bits and negated modulo 2^32
// after a minus; where that magnitude fits 32 bits it is sscanf's "%X"
// exactly. A value printed by snprintf's "%X" and "%#x" reads back as itself.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "ddx/ddx_readers.h"
#include "fuzz/ddx_reference.h"

using namespace ddx_reference;

namespace {

void CheckHex(const std::string& text) {
  const char* c = text.c_str();
  const uint32_t read = ddx::ParseHex32(text);

  errno = 0;
  char* end = nullptr;
  const unsigned long long raw = std::strtoull(c, &end, 16);
  const bool overflow = errno == ERANGE;
  const bool negative = end != c && StartsNegative(c);
  // strtoull negates a minus's magnitude modulo 2^64; undone here.
  const unsigned long long magnitude = overflow   ? std::numeric_limits<unsigned long long>::max()
                                       : negative ? 0ULL - raw
                                                  : raw;
  Check(read == SaturatedUnsigned32(magnitude, negative));

  unsigned int scanned = 0;
  if (std::sscanf(c, "%X", &scanned) == 1) {
    if (magnitude <= std::numeric_limits<uint32_t>::max()) Check(read == scanned);
  } else {
    Check(read == 0);
  }
}

void CheckPrintedValue(const uint8_t* data, std::size_t size) {
  if (size < 4) return;
  uint32_t value;
  std::memcpy(&value, data, sizeof value);
  for (const char* format : {"%X", "%x", "%#x", "%#X", "  %08X"}) {
    char printed[24];
    std::snprintf(printed, sizeof printed, format, value);
    Check(ddx::ParseHex32(printed) == value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  UseCLocale();
  CheckHex(std::string(reinterpret_cast<const char*>(data), size));
  CheckPrintedValue(data, size);
  return 0;
}
