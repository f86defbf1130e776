// The dialog library's date reader against the C library in the "C" locale:
// ParseDateText takes the fields sscanf's "%lld.%lld.%lld" takes, each clamped
// as an unsigned 32-bit field (magnitude saturated, negated modulo 2^32 after a
// minus), the fields it does not reach staying 0. DateAccepted takes exactly
// the real ranges or no date at all, and a date printed "%u.%u.%u" reads back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "ddx/ddx_readers.h"
#include "fuzz/ddx_reference.h"

using namespace ddx_reference;

namespace {

uint32_t Field(long long value) {
  const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
  return SaturatedUnsigned32(magnitude, value < 0);
}

void CheckDate(const std::string& text) {
  long long fields[3] = {0, 0, 0};
  const int count = std::sscanf(text.c_str(), "%lld.%lld.%lld", &fields[0], &fields[1], &fields[2]);
  uint32_t expected[3] = {0, 0, 0};
  for (int k = 0; k < count && k < 3; ++k) expected[k] = Field(fields[k]);

  const ddx::DateFields date = ddx::ParseDateText(text);
  Check(date.day == expected[0]);
  Check(date.month == expected[1]);
  Check(date.year == expected[2]);

  const bool none = date.day == 0 && date.month == 0 && date.year == 0;
  const bool real = date.day >= 1 && date.day <= 31 && date.month >= 1 && date.month <= 12 &&
                    date.year >= 1800 && date.year <= 2100;
  Check(ddx::DateAccepted(date) == (none || real));
}

void CheckPrintedDate(const uint8_t* data, std::size_t size) {
  if (size < 12) return;
  ddx::DateFields date;
  std::memcpy(&date.day, data, 4);
  std::memcpy(&date.month, data + 4, 4);
  std::memcpy(&date.year, data + 8, 4);
  char printed[40];
  std::snprintf(printed, sizeof printed, "%u.%u.%u", date.day, date.month, date.year);
  const ddx::DateFields read = ddx::ParseDateText(printed);
  Check(read.day == date.day && read.month == date.month && read.year == date.year);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  UseCLocale();
  CheckDate(std::string(reinterpret_cast<const char*>(data), size));
  CheckPrintedDate(data, size);
  return 0;
}
