// The dialog library's real readers against the C library in the "C" locale:
// ParseReal is strtod to the bit (NaN payloads, infinities, hexadecimal forms
// included), ReadRealText is strtod after the spaces are gone and every comma
// became a full stop. A double printed by snprintf with 17 significant digits
// reads back to the same bits, with a comma too.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ddx/ddx_readers.h"
#include "fuzz/ddx_reference.h"

using namespace ddx_reference;

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void CheckReal(const std::string& text) {
  Check(SameBits(ddx::ParseReal(text), std::strtod(text.c_str(), nullptr)));
  std::string clean = Without(text, ' ');
  for (char& ch : clean)
    if (ch == ',') ch = '.';
  Check(SameBits(ddx::ReadRealText(text), std::strtod(clean.c_str(), nullptr)));
}

void CheckPrintedValue(const uint8_t* data, std::size_t size) {
  if (size < 8) return;
  double value;
  std::memcpy(&value, data, sizeof value);
  char printed[40];
  std::snprintf(printed, sizeof printed, "%.17g", value);
  const double read = ddx::ParseReal(printed);
  if (std::isnan(value)) {
    Check(std::isnan(read));
    return;
  }
  Check(SameBits(read, value));
  std::string withComma(printed);
  for (char& ch : withComma)
    if (ch == '.') ch = ',';
  Check(SameBits(ddx::ReadRealText(withComma), value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  UseCLocale();
  CheckReal(std::string(reinterpret_cast<const char*>(data), size));
  CheckPrintedValue(data, size);
  return 0;
}
