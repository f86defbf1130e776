#include "ddx/ddx_readers.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

namespace ddx {
namespace {

// A leading integer as the C library's strtoll reads it in the "C" locale:
// white space, a sign, digits in `base` (16 also takes a "0x" prefix), the
// value saturated at the 64-bit limits. `length` counts the characters taken,
// 0 when no number starts the text.
struct Scanned {
  long long value = 0;
  size_t length = 0;
};

Scanned ScanLongLong(std::string_view text, int base) {
  const std::string terminated(text);
  char* end = nullptr;
  const long long value = strtoll_l(terminated.c_str(), &end, base, CLocale());
  return {value, static_cast<size_t>(end - terminated.c_str())};
}

// The unsigned conversions' result: the magnitude saturated at 32 bits, then
// negated modulo 2^32 when the text had a minus.
uint32_t Unsigned32(long long value) {
  const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
  const auto clamped = static_cast<uint32_t>(
      std::min<unsigned long long>(magnitude, std::numeric_limits<uint32_t>::max()));
  return value < 0 ? 0u - clamped : clamped;
}

// "%u" at `*pos`; false when no digits follow.
bool ScanUnsigned(std::string_view text, size_t* pos, uint32_t* out) {
  const Scanned scanned = ScanLongLong(text.substr(*pos), 10);
  if (scanned.length == 0) return false;
  *out = Unsigned32(scanned.value);
  *pos += scanned.length;
  return true;
}

std::string WithoutSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out.push_back(c);
  return out;
}

}  // namespace

locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

std::optional<int32_t> ScanDecimal32(std::string_view text, size_t* length) {
  const Scanned scanned = ScanLongLong(text, 10);
  if (length) *length = scanned.length;
  if (scanned.length == 0) return std::nullopt;
  return static_cast<int32_t>(std::clamp<long long>(
      scanned.value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t ParseDecimal32(std::string_view text) { return ScanDecimal32(text, nullptr).value_or(0); }

int64_t ParseDecimal64(std::string_view text) { return ScanLongLong(text, 10).value; }

uint32_t ParseHex32(std::string_view text) { return Unsigned32(ScanLongLong(text, 16).value); }

double ParseReal(std::string_view text) {
  const std::string terminated(text);
  return strtod_l(terminated.c_str(), nullptr, CLocale());
}

int32_t ReadIntText(std::string_view text) { return ParseDecimal32(WithoutSpaces(text)); }

int64_t ReadInt64Text(std::string_view text) { return ParseDecimal64(WithoutSpaces(text)); }

double ReadRealText(std::string_view text) {
  std::string clean = WithoutSpaces(text);
  std::replace(clean.begin(), clean.end(), ',', '.');
  return ParseReal(clean);
}

DateFields ParseDateText(std::string_view text) {
  DateFields date;
  size_t pos = 0;
  uint32_t* const fields[] = {&date.day, &date.month, &date.year};
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (pos >= text.size() || text[pos] != '.') break;
      ++pos;
    }
    if (!ScanUnsigned(text, &pos, fields[k])) break;
  }
  return date;
}

bool DateAccepted(const DateFields& date) {
  if (date.day == 0 && date.month == 0 && date.year == 0) return true;
  return date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31 &&
         date.year >= 1800 && date.year <= 2100;
}

}  // namespace ddx
