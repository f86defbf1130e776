#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ddx/ddx_types.h"

// The text forms of the data-exchange engine, free of any control: how numbers
// and dates are printed into controls and read back from their texts. Every
// conversion here ignores the process locale (Qt sets it from the environment),
// so a full stop is always the decimal separator.
namespace ddx {

// Texts are built in a work buffer of this many 8-bit characters (the last one
// being the terminating zero), and combo item texts are compared on as many.
inline constexpr int kWorkBufferSize = 200;
// Dates and hexadecimal texts are read from at most this many characters.
inline constexpr int kReadBufferChars = 254;

// --- Readers. Each reads a leading number with the C library's conversions in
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

// --- Printers.
std::string FormatDecimal(int64_t value);      // "%d" / "%lld"
std::string FormatHex(uint32_t value);         // "%X"
std::string FormatReal15(double value);        // "%.*g" with precision 15
std::string FormatDate(const DDX_Date& date);  // "%u.%u.%u", empty for no date

// Whether a registered print format takes exactly one floating point argument
// (one of the conversions f F e E g G a A, with optional flags, width,
// precision and an 'l'), so that it can be applied to a double safely.
bool IsSingleRealFormat(const char* format);
// The format applied to the value, cut to the work buffer. A format that fails
// IsSingleRealFormat gives the plain "%.*g" form instead.
std::string FormatRealWith(const char* format, double value);

// The grouped number text: the value printed with `decimals` (0 to 2)
// decimals and a space between groups of three digits before the point, the
// sign counting as a digit position ("-12 345", "- 123 456"). Not cut.
std::string GroupedText(double value, int decimals);

// Text limits of the number edits: the longer of the printed minimum and
// maximum, or the default when there is no range (0 to 0).
int NumberTextLimit(int width, int32_t minimum, int32_t maximum);
int HexTextLimit(int32_t minimum, int32_t maximum);

// The four validation messages.
QString RangeMessageDecimal(int32_t minimum, int32_t maximum);
QString RangeMessageHex(int32_t minimum, int32_t maximum);
QString RangeMessageReal(double minimum, double maximum);
QString DateMessage();

}  // namespace ddx
