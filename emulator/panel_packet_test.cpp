#include "emulator/panel_packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

void SetName(char (&field)[kTeamNameSize], const char* bytes) {
  std::memset(field, 0, kTeamNameSize);
  std::memcpy(field, bytes, std::strlen(bytes));
}

PacketBytes PacketOf(const MatchState& state) {
  StatePacket packet;
  BuildStatePacket(state, packet);
  PacketBytes bytes;
  std::memcpy(bytes.data(), &packet, bytes.size());
  return bytes;
}

class DecodePacketTest : public testing::Test {
 protected:
  DecodePacketTest() {
    m_state.runFlag = 1;
    // "Červené Hořice" and "Třebíč" in Windows-1250.
    SetName(m_state.team1,
            "\xC8"
            "erven\xE9 Ho\xF8ice");
    SetName(m_state.team2,
            "T\xF8"
            "eb\xED\xE8");
    m_state.score1 = 3;
    m_state.score2 = -2;
    m_state.elapsedSeconds = 90061;  // 25 h 1 min 1 s
  }

  MatchState m_state{};
};

// Every field lands where the operator program put it, names decoded from
// Windows-1250.
TEST_F(DecodePacketTest, FieldsOfABuiltPacket) {
  m_state.timeFormat = 2;
  const DecodedPacket decoded = DecodePacket(PacketOf(m_state));
  EXPECT_EQ(decoded.kind, 1u);
  EXPECT_EQ(decoded.runFlag, 1);
  EXPECT_EQ(decoded.score1, 3);
  EXPECT_EQ(decoded.score2, -2);
  EXPECT_EQ(decoded.timeFormat, 2);
  EXPECT_EQ(decoded.elapsedSeconds, 90061);

  const PanelTexts texts = MakePanelTexts(decoded);
  EXPECT_EQ(texts.team1, QString::fromUtf8("Červené Hořice"));
  EXPECT_EQ(texts.team2, QString::fromUtf8("Třebíč"));
  EXPECT_EQ(texts.score1, QStringLiteral("3"));
  EXPECT_EQ(texts.score2, QStringLiteral("-2"));
  EXPECT_TRUE(texts.running);
}

// The clock shows the large text of the packet's format, the small text for a
// format without one, and 0 for a negative count.
TEST_F(DecodePacketTest, ClockTextByFormat) {
  struct Case {
    int32_t format;
    int64_t elapsed;
    int32_t runFlag;
    const char* clock;
    bool running;
  };
  const Case cases[] = {
      {0, 90061, 1, "25:01:01", true},   {1, 90061, 1, "1501:01", true},
      {2, 90061, 0, "25:01", false},     {2, 90060, 0, "25 01", false},
      {3, 90061, 2, "1501'", false},     {7, 90061, 1, "01:01:01", true},
      {-1, 90061, 1, "01:01:01", true},  {0, -5, 1, "00:00:00", true},
      {1, INT64_MIN, 0, "00:00", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << ", elapsed " << c.elapsed);
    m_state.timeFormat = c.format;
    m_state.elapsedSeconds = c.elapsed;
    m_state.runFlag = c.runFlag;
    const PanelTexts texts = MakePanelTexts(DecodePacket(PacketOf(m_state)));
    EXPECT_EQ(texts.clock, QString::fromLatin1(c.clock));
    EXPECT_EQ(texts.running, c.running);
  }
}

// A name that fills its 50 bytes without a terminator stops at the field's end
// and never takes in the next field.
TEST_F(DecodePacketTest, NameWithoutTerminatorStopsAtItsField) {
  std::memset(m_state.team1, 'A', kTeamNameSize);
  std::memset(m_state.team2, 'B', kTeamNameSize);
  const DecodedPacket decoded = DecodePacket(PacketOf(m_state));
  EXPECT_EQ(decoded.team1, QByteArray(kTeamNameSize, 'A'));
  EXPECT_EQ(decoded.team2, QByteArray(kTeamNameSize, 'B'));
  EXPECT_EQ(MakePanelTexts(decoded).team2, QString(kTeamNameSize, QLatin1Char('B')));
}

}  // namespace
