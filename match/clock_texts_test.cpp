#include "match/clock_texts.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr std::nullopt_t kNone = std::nullopt;

// Every format for the counts that matter: the blinking separators, hours
// and minutes beyond their wrap, three-digit hours and formats from a damaged
// file.
TEST(ClockTextsTest, Table) {
  struct Case {
    int64_t e;
    int32_t format;
    const char* small;
    std::optional<std::string> large;
  };
  const Case cases[] = {
      {0, 0, "00:00:00", "00:00:00"},
      {0, 1, "00:00:00", "00:00"},
      {0, 2, "00:00:00", "00 00"},
      {0, 3, "00:00:00", "00 "},
      {59, 2, "00:00:59", "00:00"},
      {59, 3, "00:00:59", "00'"},
      {60, 2, "00:01:00", "00 01"},
      {60, 3, "00:01:00", "01 "},
      {3723, 0, "01:02:03", "01:02:03"},
      {3723, 1, "01:02:03", "62:03"},
      {3723, 2, "01:02:03", "01:02"},
      {3723, 3, "01:02:03", "62'"},
      {90000, 0, "01:00:00", "25:00:00"},
      {90000, 1, "01:00:00", "1500:00"},
      {360000, 0, "04:00:00", "100:00:00"},
      {86399, 0, "23:59:59", "23:59:59"},
      {86400, 0, "00:00:00", "24:00:00"},
      {3723, 4, "01:02:03", kNone},
      {3723, -1, "01:02:03", kNone},
      {3723, std::numeric_limits<int32_t>::min(), "01:02:03", kNone},
      // Only the low 32 bits of a quotient are printed.
      {int64_t{4294967296} * 3600 + 5, 0, "16:00:05", "00:00:05"},
      {std::numeric_limits<int64_t>::max(), 0, "15:30:07", "1011703407:30:07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "e=" << c.e << " format=" << c.format);
    const ClockTexts texts = FormatClockTexts(c.e, c.format);
    EXPECT_EQ(texts.small, c.small);
    EXPECT_EQ(texts.large, c.large);
  }
}

// The blinking separators follow the lowest bit of the count: shown on odd
// seconds, a blank on even ones, so they alternate once a second.
TEST(ClockTextsTest, SeparatorsBlinkWithTheCount) {
  for (int64_t e = 120; e < 124; ++e) {
    const bool shown = e % 2 == 1;
    EXPECT_EQ(FormatClockTexts(e, 2).large, shown ? "00:02" : "00 02") << e;
    EXPECT_EQ(FormatClockTexts(e, 3).large, shown ? "02'" : "02 ") << e;
  }
}

}  // namespace
