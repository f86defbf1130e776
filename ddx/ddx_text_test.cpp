/*
 * Unit tests for the text conversions of the data-exchange engine. They cover the decimal, hex,
 * real and date readers declared alongside these printers, and the printers themselves. They also
 * cover grouping and the grouped buffer functions of DDX_Robot, the print format check, the text
 * limits and the validation messages. Each table-driven test streams the failing input after its
 * expectation, so a failure names the case.
 */
#include "ddx/ddx_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "ddx/ddx_robot.h"

namespace {

using namespace ddx;

TEST(DdxTextTest, DecimalReaders) {
  // The decimal conversion: white space, a sign, digits up to the first other
  // character; no digits read as 0; overflow saturates.
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"0", 0},
      {"-7", -7},
      {"  42x", 42},
      {"+15", 15},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"12 34", 12},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"-99999999999", std::numeric_limits<int32_t>::min()},
  };
  // Each case is checked independently; a failure reports the input text.
  for (const Case& c : cases) EXPECT_EQ(ParseDecimal32(c.text), c.value) << c.text;
  EXPECT_EQ(ParseDecimal64("4294967296"), 4294967296LL);
  EXPECT_EQ(ParseDecimal64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  // The 64-bit reader saturates in both directions as well.
  EXPECT_EQ(ParseDecimal64("99999999999999999999"), std::numeric_limits<int64_t>::max());
}

TEST(DdxTextTest, ReadIntRemovesSpaces) {
  // The score field's reading: "1 000" is a thousand, "abc" is 0, "-3" is -3.
  EXPECT_EQ(ReadIntText("1 000"), 1000);
  EXPECT_EQ(ReadIntText("abc"), 0);
  EXPECT_EQ(ReadIntText("-3"), -3);
  // Spaces between the sign and the digits are removed too, so " - 3" reads as -3.
  EXPECT_EQ(ReadIntText(" - 3"), -3);
  EXPECT_EQ(ReadInt64Text("4 294 967 296"), 4294967296LL);
}

// Hex reading accepts either case and an optional 0x prefix, and skips leading white space. It
// stops at the first non-hex character ("12G4" is 0x12). A leading minus wraps to 0xFFFFFFFF, and
// more than eight digits saturate there.
TEST(DdxTextTest, HexReader) {
  struct Case {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"FF", 0xFF},
      {"ff", 0xFF},
      {"1FF", 0x1FF},
      {"0x1A", 0x1A},
      {"0xg", 0},
      {"zz", 0},
      {"", 0},
      {" 10", 0x10},
      {"-1", 0xFFFFFFFFu},
      {"FFFFFFFF", 0xFFFFFFFFu},
      {"123456789", 0xFFFFFFFFu},
      {"12G4", 0x12},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHex32(c.text), c.value) << c.text;
}

TEST(DdxTextTest, RealReaderIgnoresLocaleAndTakesCommas) {
  // Qt sets the process locale from the environment; a decimal comma locale
  // must not change how texts are read or printed.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "cs_CZ.UTF-8");
  EXPECT_DOUBLE_EQ(ReadRealText("1 234,5"), 1234.5);
  EXPECT_DOUBLE_EQ(ReadRealText("12,5"), 12.5);
  EXPECT_DOUBLE_EQ(ReadRealText("1.25"), 1.25);
  EXPECT_DOUBLE_EQ(ReadRealText("x"), 0.0);
  EXPECT_DOUBLE_EQ(ParseReal("1 5"), 1.0);  // the plain reader removes nothing
  // Printing keeps the full stop under the comma locale, both through snprintf and through
  // to_chars grouping.
  EXPECT_EQ(FormatRealWith("%.2f", 2.5), "2.50");
  EXPECT_EQ(GroupedText(1234.5, 2), "1 234.50");
  // The previous numeric locale is restored so later tests run unchanged.
  std::setlocale(LC_NUMERIC, previous.c_str());
}

// ParseDateText returns the fields as typed, and DateAccepted judges them. Empty text is accepted
// as no date, and the day is not checked against the month (31.2 passes). Years 1800 to 2100 pass,
// while day 0, month 13 and a missing year fail.
TEST(DdxTextTest, DatesRoundTripAndRules) {
  struct Case {
    const char* text;
    bool accepted;
    DateFields fields;
  } cases[] = {
      {"17.5.1997", true, {17, 5, 1997}},
      {"", true, {0, 0, 0}},
      {"31.2.2000", true, {31, 2, 2000}},
      {"1.1.1800", true, {1, 1, 1800}},
      {"17.13.1997", false, {17, 13, 1997}},
      {"0.5.1997", false, {0, 5, 1997}},
      {"17.5.1799", false, {17, 5, 1799}},
      {"17.5", false, {17, 5, 0}},
      {"17.5.2101", false, {17, 5, 2101}},
      // Judged as typed: 273 would be 17 once cut to a byte.
      {"273.5.1997", false, {273, 5, 1997}},
      {"17.5.67336", false, {17, 5, 67336}},
  };
  for (const Case& c : cases) {
    const DateFields d = ParseDateText(c.text);
    EXPECT_EQ(d.day, c.fields.day) << c.text;
    EXPECT_EQ(d.month, c.fields.month) << c.text;
    EXPECT_EQ(d.year, c.fields.year) << c.text;
    EXPECT_EQ(DateAccepted(d), c.accepted) << c.text;
  }
  // Printed dates carry no leading zeros, and the all-zero date prints as empty text.
  EXPECT_EQ(FormatDate({17, 5, 1997}), "17.5.1997");
  EXPECT_EQ(FormatDate({1, 1, 2000}), "1.1.2000");
  EXPECT_EQ(FormatDate({0, 0, 0}), "");
}

TEST(DdxTextTest, Printers) {
  EXPECT_EQ(FormatDecimal(0), "0");
  EXPECT_EQ(FormatDecimal(-7), "-7");
  EXPECT_EQ(FormatDecimal(4294967296LL), "4294967296");
  EXPECT_EQ(FormatHex(255), "FF");
  EXPECT_EQ(FormatHex(0xFFFFFFFFu), "FFFFFFFF");
  EXPECT_EQ(FormatReal15(0.1), "0.1");
  EXPECT_EQ(FormatReal15(1234.5), "1234.5");
  // The general form switches to exponent notation once the exponent reaches the precision of 15.
  EXPECT_EQ(FormatReal15(1e20), "1e+20");
  EXPECT_EQ(FormatReal15(0.5), "0.5");
}

TEST(DdxTextTest, GroupedTexts) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {1234567, 0, "1 234 567"},
      {1234.5, 2, "1 234.50"},
      {999, 0, "999"},
      {12345, 1, "12 345.0"},
      {-12345, 0, "-12 345"},
      {-123456, 0, "- 123 456"},
      {1234567.891, 2, "1 234 567.89"},
      {0, 2, "0.00"},
      {100, 0, "100"},
      {1000, 0, "1 000"},
  };
  for (const Case& c : cases) EXPECT_EQ(GroupedText(c.value, c.decimals), c.text) << c.value;
}

TEST(DdxTextTest, GroupedFamilyCutsToCapacity) {
  char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  // A capacity of 6 holds five characters and the terminating zero, so the grouped text is cut to
  // "1 234".
  DDX_Robot::FormatGrouped0(small, 6, 1234567);
  EXPECT_STREQ(small, "1 234");
  char untouched[2] = {'x', 'y'};
  // A capacity of zero leaves the buffer untouched.
  DDX_Robot::FormatGrouped0(untouched, 0, 5);
  EXPECT_EQ(untouched[0], 'x');
  char16_t wide[20];
  DDX_Robot::FormatGrouped2W(wide, 20, 1234.5);
  EXPECT_EQ(QString::fromUtf16(wide), QStringLiteral("1 234.50"));
  EXPECT_EQ(DDX_Robot::GroupedString(12345, 1), QStringLiteral("12 345.0"));
  // The test expects a decimals count outside 0 to 2 to give the rounded form without decimals.
  EXPECT_EQ(DDX_Robot::GroupedString(12345.6, 7), QStringLiteral("12 346"));
  // A huge value is cut to the 199 characters of the work text.
  char big[400];
  DDX_Robot::FormatGrouped2(big, sizeof big, 1e300);
  EXPECT_EQ(std::strlen(big), 199u);
}

TEST(DdxTextTest, PrintFormatsAreCheckedBeforeUse) {
  // Only a format with one floating point conversion is applied; anything
  // that would read another argument type is refused.
  EXPECT_TRUE(IsSingleRealFormat("%.2f"));
  // Flags, a width, a precision, the 'l' modifier and trailing literal text are all allowed.
  EXPECT_TRUE(IsSingleRealFormat("%8.3lf Kč"));
  // A "%%" pair is literal and does not count as a conversion.
  EXPECT_TRUE(IsSingleRealFormat("100%% = %g"));
  EXPECT_FALSE(IsSingleRealFormat("%s"));
  EXPECT_FALSE(IsSingleRealFormat("%d"));
  EXPECT_FALSE(IsSingleRealFormat("%f %f"));
  EXPECT_FALSE(IsSingleRealFormat("%n"));
  // A '*' width would read an int argument before the double, so it is refused.
  EXPECT_FALSE(IsSingleRealFormat("%*f"));
  // 'L' would read a long double, so it is refused.
  EXPECT_FALSE(IsSingleRealFormat("%Lf"));
  // Widths of more than three digits are refused.
  EXPECT_FALSE(IsSingleRealFormat("%99999f"));
  EXPECT_FALSE(IsSingleRealFormat("no conversion"));
  EXPECT_FALSE(IsSingleRealFormat("%"));
  EXPECT_FALSE(IsSingleRealFormat(nullptr));
  // A refused format falls back to the FormatReal15 form.
  EXPECT_EQ(FormatRealWith("%s", 1.5), "1.5");
  // A format whose output exceeds the work buffer is cut to 199 characters.
  EXPECT_EQ(FormatRealWith("%300f", 1.0).size(), 199u);
}

TEST(DdxTextTest, TextLimits) {
  EXPECT_EQ(NumberTextLimit(4, 0, 0), 12);
  EXPECT_EQ(NumberTextLimit(8, 0, 0), 20);
  EXPECT_EQ(NumberTextLimit(4, 0, 23), 2);
  EXPECT_EQ(NumberTextLimit(4, 0, 999), 3);
  EXPECT_EQ(NumberTextLimit(4, -5, 10), 2);
  EXPECT_EQ(HexTextLimit(0, 0), 12);
  EXPECT_EQ(HexTextLimit(16, 255), 2);
  // -1 is printed as FFFFFFFF, which gives the limit of 8.
  EXPECT_EQ(HexTextLimit(-1, 0), 8);
}

TEST(DdxTextTest, Messages) {
  EXPECT_EQ(RangeMessageDecimal(0, 23), QStringLiteral("Vložte číslo mezi 0 a 23."));
  // Hex bounds appear in upper case, without a prefix.
  EXPECT_EQ(RangeMessageHex(16, 255), QStringLiteral("Vložte číslo mezi 10 a FF."));
  // Real bounds use FormatReal15, so 2 prints as "2" and not "2.0".
  EXPECT_EQ(RangeMessageReal(0.5, 2), QStringLiteral("Vložte číslo mezi 0.5 a 2."));
  EXPECT_EQ(DateMessage(), QStringLiteral("Vložte datum ve správném formátu (např. 17.5.1997)"));
}

}  // namespace
