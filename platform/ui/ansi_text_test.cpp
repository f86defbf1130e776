#include "platform/ui/ansi_text.h"

#include <gtest/gtest.h>

#include <QStringDecoder>

namespace {

// Every byte survives decoding and encoding again.
TEST(AnsiText, AllBytesRoundTrip) {
  for (int b = 1; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const QString text = AnsiToQString(&byte, 1);
    ASSERT_EQ(text.size(), 1) << b;
    EXPECT_TRUE(AnsiCanEncode(text)) << b;
    EXPECT_EQ(QStringToAnsi(text), QByteArray(1, byte)) << b;
  }
}

// Known letters of the code page sit at their documented bytes.
TEST(AnsiText, CentralEuropeanLetters) {
  const struct {
    char16_t unicode;
    unsigned char byte;
  } cases[] = {
      {u'€', 0x80}, {u'Š', 0x8A}, {u'č', 0xE8}, {u'ř', 0xF8},
      {u'ž', 0x9E}, {u'ß', 0xDF}, {u'ů', 0xF9}, {u'Ł', 0xA3},
  };
  for (const auto& c : cases) {
    const QString text(QChar(c.unicode));
    EXPECT_EQ(QStringToAnsi(text), QByteArray(1, static_cast<char>(c.byte))) << int(c.unicode);
    const char byte = static_cast<char>(c.byte);
    EXPECT_EQ(AnsiToQString(&byte, 1), text);
  }
}

// Characters the code page lacks become '?' and are reported.
TEST(AnsiText, MissingCharactersBecomeQuestionMarks) {
  const QString text = QStringLiteral("añ漢b");
  EXPECT_FALSE(AnsiCanEncode(text));
  EXPECT_EQ(QStringToAnsi(text), QByteArray("a??b"));
  EXPECT_TRUE(AnsiCanEncode(QStringLiteral("čř € ß")));
}

// A buffer ends at its first zero byte, or at its capacity without one.
TEST(AnsiText, BufferEndsAtZeroOrCapacity) {
  const char withZero[6] = {'a', 'b', 0, 'c', 'd', 0};
  EXPECT_EQ(AnsiToQString(withZero, sizeof withZero), QStringLiteral("ab"));
  const char full[3] = {'x', 'y', 'z'};
  EXPECT_EQ(AnsiToQString(full, sizeof full), QStringLiteral("xyz"));
  EXPECT_EQ(AnsiToQString(full, 0), QString());
  EXPECT_EQ(AnsiToQString(nullptr, 5), QString());
}

// A zero-terminated text (a template's) is read up to its zero; none is empty.
TEST(AnsiText, ZeroTerminatedText) {
  EXPECT_EQ(AnsiToQString("Zkou\x9Aka"), QStringLiteral("Zkouška"));
  EXPECT_EQ(AnsiToQString(""), QString());
  EXPECT_EQ(AnsiToQString(static_cast<const char*>(nullptr)), QString());
}

}  // namespace

namespace {

// Where the platform knows the code page, its converter and ours agree on
// every defined byte.
TEST(AnsiText, AgreesWithPlatformConverter) {
  QStringDecoder decoder("windows-1250");
  if (!decoder.isValid()) GTEST_SKIP() << "no windows-1250 converter on this platform";
  for (int b = 1; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const QString expected = decoder.decode(QByteArrayView(&byte, 1));
    decoder.resetState();
    if (expected.size() != 1 || expected[0] == QChar::ReplacementCharacter) continue;  // undefined
    EXPECT_EQ(AnsiToQString(&byte, 1), expected) << b;
  }
}

}  // namespace
