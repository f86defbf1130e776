// The dialog library's decimal readers against the C library in the "C"
// locale: ScanDecimal32 takes as many characters as strtol and gives its value
// clamped to 32 bits, and nothing exactly when sscanf's "%ld" finds no number;
// ParseDecimal64 is strtoll's value; the text readers read the same after
// their spaces are gone. A value printed by snprintf, with spaces among its
// digits, reads back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "ddx/ddx_readers.h"
#include "fuzz/ddx_reference.h"

using namespace ddx_reference;

namespace {

// The C library reads up to the first zero byte, as the readers do.
void CheckDecimal(const std::string& text) {
  const char* c = text.c_str();
  char* end = nullptr;
  const long value = std::strtol(c, &end, 10);
  const auto taken = static_cast<std::size_t>(end - c);

  std::size_t length = 12345;
  const std::optional<int32_t> scanned = ddx::ScanDecimal32(text, &length);
  Check(length == taken);
  long scanfValue = 0;
  const bool found = std::sscanf(c, "%ld", &scanfValue) == 1;
  Check(scanned.has_value() == found);
  Check(scanned.has_value() == (taken > 0));
  if (scanned) {
    Check(*scanned == Clamp32(value));
    Check(*scanned == Clamp32(scanfValue));
  }
  Check(ddx::ParseDecimal32(text) == Clamp32(value));
  Check(ddx::ParseDecimal64(text) == std::strtoll(c, nullptr, 10));
}

void CheckTextReaders(const std::string& text) {
  const std::string clean = Without(text, ' ');
  Check(ddx::ReadIntText(text) == Clamp32(std::strtoll(clean.c_str(), nullptr, 10)));
  Check(ddx::ReadInt64Text(text) == std::strtoll(clean.c_str(), nullptr, 10));
}

// The value in the input's first eight bytes, printed and spaced out as an
// operator might type it ("- 1 234 567").
void CheckPrintedValue(const uint8_t* data, std::size_t size) {
  if (size < 8) return;
  int64_t value;
  std::memcpy(&value, data, sizeof value);
  char printed[32];
  std::snprintf(printed, sizeof printed, "%lld", static_cast<long long>(value));
  Check(ddx::ParseDecimal64(printed) == value);
  Check(ddx::ParseDecimal32(printed) == Clamp32(value));
  std::string spaced;
  for (const char* p = printed; *p; ++p) {
    spaced.push_back(*p);
    if (data[(p - printed) % size] & 1) spaced.push_back(' ');
  }
  Check(ddx::ReadInt64Text(spaced) == value);
  Check(ddx::ReadIntText(spaced) == Clamp32(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  UseCLocale();
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckDecimal(text);
  CheckTextReaders(text);
  CheckPrintedValue(data, size);
  return 0;
}
