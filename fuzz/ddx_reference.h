#pragma once

// What the dialog library's reader targets share: the C library's own readers
// in the "C" locale, set up independently of the readers under test, and the
// clamps the readers document, applied to the C library's results.
#include <locale.h>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace ddx_reference {

inline void Check(bool condition) {
  if (!condition) std::abort();
}

// Makes this thread's C library conversions, sscanf included, use the "C"
// locale whatever the environment says.
inline void UseCLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  uselocale(locale);
}

inline int32_t Clamp32(long long value) {
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

// The unsigned readers' clamp: the magnitude saturated at 32 bits, negated
// modulo 2^32 when the text had a minus.
inline uint32_t SaturatedUnsigned32(unsigned long long magnitude, bool negative) {
  const uint32_t clamped = magnitude > std::numeric_limits<uint32_t>::max()
                               ? std::numeric_limits<uint32_t>::max()
                               : static_cast<uint32_t>(magnitude);
  return negative ? 0u - clamped : clamped;
}

// The text with every `removed` character taken out.
inline std::string Without(std::string_view text, char removed) {
  std::string out;
  for (char c : text)
    if (c != removed) out.push_back(c);
  return out;
}

// Whether the C library's number conversions, after their leading white
// space, meet a minus sign.
inline bool StartsNegative(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  return *text == '-';
}

}  // namespace ddx_reference
