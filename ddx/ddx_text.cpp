/*
 * Turns integers, reals and dates into the texts that controls show, checks caller-supplied print
 * formats before handing them a double, and builds the validation messages. The printers use
 * std::to_chars, which ignores the locale. The one snprintf path runs under CLocale() for the
 * duration of the call. The range messages reuse the same printers, so a message shows its bounds
 * exactly as the controls print them.
 */
#include "ddx/ddx_text.h"

#include <locale.h>
#include <algorithm>
#include <charconv>
#include <cstdio>

namespace ddx {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string ToChars(double value, std::chars_format format, int precision) {
  // 320 characters hold the widest fixed form of a double with two decimals.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string FormatDecimal(int64_t value) {
  // 24 characters hold the 20 of the most negative int64_t, sign included.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string FormatHex(uint32_t value) {
  char buffer[12];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  std::string text(buffer, result.ptr);
  // to_chars writes base-16 digits in lower case, and this loop raises the letters, so 255 gives
  // "FF".
  for (char& c : text)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Fixed or exponent form at 15 significant digits, so 0.1 prints as "0.1" and 1e20 as "1e+20".
std::string FormatReal15(double value) { return ToChars(value, std::chars_format::general, 15); }

std::string FormatDate(const DDX_Date& date) {
  // Only all-zero fields mean no date and give empty text; any other date prints without leading
  // zeros, as in 17.5.1997.
  if (date.day == 0 && date.month == 0 && date.year == 0) return {};
  return FormatDecimal(date.day) + '.' + FormatDecimal(date.month) + '.' + FormatDecimal(date.year);
}

bool IsSingleRealFormat(const char* format) {
  if (!format) return false;
  int conversions = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    // A "%%" pair takes no argument; the loop's own increment steps past its second character.
    if (*p == '%') continue;
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') ++p;
    // Widths and precisions of up to three digits: enough for any display, and
    // far from the C library's own limits.
    for (int n = 0; IsDigit(*p); ++n, ++p)
      if (n == 3) return false;
    if (*p == '.') {
      ++p;
      for (int n = 0; IsDigit(*p); ++n, ++p)
        if (n == 3) return false;
    }
    // A single 'l' is allowed; 'L', '*' widths, other letters and a '%' that ends the string all
    // fail the check below.
    if (*p == 'l') ++p;
    if (!*p || std::string_view("fFeEgGaA").find(*p) == std::string_view::npos) return false;
    ++conversions;
  }
  // A format with no conversion is refused as well as one with two or more.
  return conversions == 1;
}

std::string FormatRealWith(const char* format, double value) {
  if (!IsSingleRealFormat(format)) return FormatReal15(value);
  char buffer[kWorkBufferSize];
  // uselocale changes only the calling thread's locale, so snprintf prints a full stop; the
  // previous locale is restored right after.
  const locale_t previous = uselocale(CLocale());
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int written = std::snprintf(buffer, sizeof buffer, format, value);
#pragma GCC diagnostic pop
  uselocale(previous);
  // A negative count means snprintf failed, which gives empty text.
  if (written < 0) return {};
  return std::string(buffer);  // snprintf cut it to the buffer and terminated it
}

std::string GroupedText(double value, int decimals) {
  const std::string plain = ToChars(value, std::chars_format::fixed, decimals);
  const auto n = static_cast<int>(plain.size());
  // m: the characters before the decimal point, the sign included.
  const int m = decimals == 0 ? n : n - decimals - 1;
  std::string out;
  out.reserve(plain.size() + plain.size() / 3);
  for (int j = 0; j < n; ++j) {
    // A space goes before each position leaving a multiple of three characters up to m; for
    // "-123456" (m = 7) that is before j = 1 and j = 4, giving "- 123 456".
    if (j > 0 && j < m && (m - j) % 3 == 0) out.push_back(' ');
    out.push_back(plain[static_cast<size_t>(j)]);
  }
  return out;
}

int NumberTextLimit(int width, int32_t minimum, int32_t maximum) {
  // Without a range the limit is 20 characters for an 8-byte integer and 12 for any other width.
  if (minimum == 0 && maximum == 0) return width == 8 ? 20 : 12;
  return static_cast<int>(std::max(FormatDecimal(minimum).size(), FormatDecimal(maximum).size()));
}

int HexTextLimit(int32_t minimum, int32_t maximum) {
  if (minimum == 0 && maximum == 0) return 12;
  // Negative bounds are printed as unsigned, so -1 gives FFFFFFFF and counts 8 characters.
  return static_cast<int>(std::max(FormatHex(static_cast<uint32_t>(minimum)).size(),
                                   FormatHex(static_cast<uint32_t>(maximum)).size()));
}

namespace {
QString RangeMessage(const std::string& minimum, const std::string& maximum) {
  // The printed bounds are plain ASCII, so reading them as Latin-1 changes nothing.
  return QStringLiteral("Vložte číslo mezi %1 a %2.")
      .arg(QString::fromLatin1(minimum), QString::fromLatin1(maximum));
}
}  // namespace

QString RangeMessageDecimal(int32_t minimum, int32_t maximum) {
  return RangeMessage(FormatDecimal(minimum), FormatDecimal(maximum));
}

QString RangeMessageHex(int32_t minimum, int32_t maximum) {
  return RangeMessage(FormatHex(static_cast<uint32_t>(minimum)),
                      FormatHex(static_cast<uint32_t>(maximum)));
}

QString RangeMessageReal(double minimum, double maximum) {
  return RangeMessage(FormatReal15(minimum), FormatReal15(maximum));
}

QString DateMessage() {
  return QStringLiteral("Vložte datum ve správném formátu (např. 17.5.1997)");
}

}  // namespace ddx
