/*
 * Tests the port list parser with a table of texts and their expected results, comparing whole
 * optionals so that both the accepted order and each refusal are checked.
 */
#include "emulator/listen_ports.h"

#include <gtest/gtest.h>

namespace {

// What --ports takes and what it refuses.
TEST(ParsePortListTest, Table) {
  struct Case {
    const char* text;
    std::optional<std::vector<uint16_t>> ports;
  };
  // Each of these is refused: empty items from leading, trailing or doubled commas, signs, other
  // separators, inner spaces and non-ASCII digits.
  const Case cases[] = {
      {"7000", std::vector<uint16_t>{7000}},
      {"7000,7001,700", std::vector<uint16_t>{7000, 7001, 700}},
      {" 1 , 65535 ", std::vector<uint16_t>{1, 65535}},
      {"", std::nullopt},
      {"7000,", std::nullopt},
      {",7000", std::nullopt},
      {"7000,,7001", std::nullopt},
      {"0", std::nullopt},
      {"65536", std::nullopt},
      {"7000,7000", std::nullopt},
      {"+7000", std::nullopt},
      {"-1", std::nullopt},
      {"7000;7001", std::nullopt},
      {"70 00", std::nullopt},
      {"x", std::nullopt},
      {"\xd9\xa7", std::nullopt},  // an Arabic-Indic seven is a digit, not a port
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParsePortList(QString::fromUtf8(c.text)), c.ports);
  }
}

}  // namespace
