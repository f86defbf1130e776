#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "ddx/ddx_readers.h"
#include "ddx/ddx_types.h"

// The text forms of the data-exchange engine, free of any control: how numbers
// and dates are printed into controls (the readers that take them back are in
// ddx_readers.h). Every conversion here ignores the process locale (Qt sets it
// from the environment), so a full stop is always the decimal separator.
namespace ddx {

// Texts are built in a work buffer of this many 8-bit characters (the last one
// being the terminating zero), and combo item texts are compared on as many.
inline constexpr int kWorkBufferSize = 200;
// Dates and hexadecimal texts are read from at most this many characters.
inline constexpr int kReadBufferChars = 254;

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
