#pragma once

#include <locale.h>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The readers of the data-exchange engine: how the texts of number and date
// controls are read back into values. They need nothing of Qt, so the fuzz
// build checks them against the C library. Every reader ignores the process
// locale (Qt sets it from the environment), so a full stop is always the
// decimal separator.
namespace ddx {

// The "C" locale, for the C library's conversions (the readers here and a
// caller's print format). Made once, never freed.
locale_t CLocale();

// Each number reader reads a leading number with the C library's conversions in
// the "C" locale (leading white space, an optional sign, digits up to the first
// other character; no digits give 0), saturating at the width it returns.
// "%d": nothing when no number starts the text; `length` (when given) counts
// the characters taken.
std::optional<int32_t> ScanDecimal32(std::string_view text, size_t* length);
int32_t ParseDecimal32(std::string_view text);
int64_t ParseDecimal64(std::string_view text);
// "%X": an optional sign and "0x" prefix, then hexadecimal digits.
uint32_t ParseHex32(std::string_view text);
double ParseReal(std::string_view text);

// The reading rules of the decimal and real text readers: spaces are removed
// first; for reals every comma also becomes a full stop ("1 234,5" -> 1234.5).
int32_t ReadIntText(std::string_view text);
int64_t ReadInt64Text(std::string_view text);
double ReadRealText(std::string_view text);

// "%u.%u.%u": fields missing from the text stay 0.
struct DateFields {
  uint32_t day = 0;
  uint32_t month = 0;
  uint32_t year = 0;
};
DateFields ParseDateText(std::string_view text);
// Day 1 to 31, month 1 to 12, year 1800 to 2100, or all three 0 (no date). The
// fields are judged as typed, before they are cut to the record's widths, so a
// day of 273 is refused rather than stored as 17.
bool DateAccepted(const DateFields& date);

}  // namespace ddx
