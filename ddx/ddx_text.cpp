#include "ddx/ddx_text.h"

#include <locale.h>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace ddx {
namespace {

// The "C" locale, for the C library's conversions (the number readers and a
// caller's print format). Made once, never freed.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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

std::string ToChars(double value, std::chars_format format, int precision) {
  // 320 characters hold the widest fixed form of a double with two decimals.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
  return std::string(buffer, result.ptr);
}

}  // namespace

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

std::string FormatDecimal(int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string FormatHex(uint32_t value) {
  char buffer[12];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  std::string text(buffer, result.ptr);
  for (char& c : text)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string FormatReal15(double value) { return ToChars(value, std::chars_format::general, 15); }

std::string FormatDate(const DDX_Date& date) {
  if (date.day == 0 && date.month == 0 && date.year == 0) return {};
  return FormatDecimal(date.day) + '.' + FormatDecimal(date.month) + '.' + FormatDecimal(date.year);
}

bool IsSingleRealFormat(const char* format) {
  if (!format) return false;
  int conversions = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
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
    if (*p == 'l') ++p;
    if (!*p || std::string_view("fFeEgGaA").find(*p) == std::string_view::npos) return false;
    ++conversions;
  }
  return conversions == 1;
}

std::string FormatRealWith(const char* format, double value) {
  if (!IsSingleRealFormat(format)) return FormatReal15(value);
  char buffer[kWorkBufferSize];
  const locale_t previous = uselocale(CLocale());
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int written = std::snprintf(buffer, sizeof buffer, format, value);
#pragma GCC diagnostic pop
  uselocale(previous);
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
    if (j > 0 && j < m && (m - j) % 3 == 0) out.push_back(' ');
    out.push_back(plain[static_cast<size_t>(j)]);
  }
  return out;
}

int NumberTextLimit(int width, int32_t minimum, int32_t maximum) {
  if (minimum == 0 && maximum == 0) return width == 8 ? 20 : 12;
  return static_cast<int>(std::max(FormatDecimal(minimum).size(), FormatDecimal(maximum).size()));
}

int HexTextLimit(int32_t minimum, int32_t maximum) {
  if (minimum == 0 && maximum == 0) return 12;
  return static_cast<int>(std::max(FormatHex(static_cast<uint32_t>(minimum)).size(),
                                   FormatHex(static_cast<uint32_t>(maximum)).size()));
}

namespace {
QString RangeMessage(const std::string& minimum, const std::string& maximum) {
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
