#include "emulator/panel_display.h"

#include <gtest/gtest.h>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>

#include <cstring>

namespace {

using Field = PanelDisplay::Field;

PacketBytes PacketOf(uint32_t kind, const char* team1, const char* team2, int32_t score1,
                     int32_t score2, int64_t elapsed) {
  MatchState state{};
  std::strncpy(state.team1, team1, kTeamNameSize - 1);
  std::strncpy(state.team2, team2, kTeamNameSize - 1);
  state.score1 = score1;
  state.score2 = score2;
  state.elapsedSeconds = elapsed;
  StatePacket packet;
  BuildStatePacket(state, packet);
  packet.kind = kind;
  PacketBytes bytes;
  std::memcpy(bytes.data(), &packet, bytes.size());
  return bytes;
}

const PanelDisplay::Placed& At(
    const std::array<PanelDisplay::Placed, PanelDisplay::kFieldCount>& placed, Field field) {
  return placed[static_cast<int>(field)];
}

// A packet of kind 1 is shown as the panel's texts; another kind changes
// nothing.
TEST(PanelDisplayTest, ShowsPacketsOfKindOne) {
  PanelDisplay display;
  EXPECT_FALSE(display.Texts().has_value());
  EXPECT_EQ(At(display.LayOut(), Field::Clock).text, QStringLiteral("--:--"));
  ASSERT_TRUE(display.ShowPacket(PacketOf(1, "Home", "Away", 3, 4, 61)));
  ASSERT_TRUE(display.Texts().has_value());
  EXPECT_EQ(display.Texts()->team1, QStringLiteral("Home"));
  EXPECT_EQ(display.Texts()->score2, QStringLiteral("4"));
  EXPECT_EQ(display.Texts()->clock, QStringLiteral("00:01:01"));
  EXPECT_FALSE(display.ShowPacket(PacketOf(2, "Other", "Other", 9, 9, 0)));
  EXPECT_EQ(display.Texts()->team1, QStringLiteral("Home"));
  EXPECT_EQ(At(display.LayOut(), Field::Team2).text, QStringLiteral("Away"));
}

// Whatever the board's size and shape, every text lies inside it, in one line
// that fits its box, and the fonts grow and shrink with the board.
TEST(PanelDisplayTest, ScalesToAnySize) {
  PanelDisplay display;
  display.ShowPacket(PacketOf(1, "Sokol Kralovo Pole", "Dukla", 12, 7, 5999));
  display.ShowNoSignal(42);
  struct Case {
    int width;
    int height;
  };
  const Case cases[] = {{240, 135},   {640, 360},  {960, 600}, {1920, 1080},
                        {3840, 2160}, {400, 1200}, {1800, 200}};
  int previousClock = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    display.resize(c.width, c.height);
    const auto placed = display.LayOut();
    for (const PanelDisplay::Placed& text : placed) {
      SCOPED_TRACE(text.text.toStdString());
      EXPECT_TRUE(display.rect().contains(text.box)) << text.box.x() << "," << text.box.y();
      const QFontMetrics metrics(text.font);
      EXPECT_LE(metrics.horizontalAdvance(text.text), text.box.width());
      EXPECT_LE(metrics.height(), text.box.height());
      // Large enough that a font one pixel larger would not fit the box.
      QFont larger = text.font;
      larger.setPixelSize(text.font.pixelSize() + 1);
      const QFontMetrics largerMetrics(larger);
      const bool largerFits = largerMetrics.horizontalAdvance(text.text) <= text.box.width() &&
                              largerMetrics.height() <= text.box.height();
      // The two names and the two scores share the smaller of their sizes.
      if (text.text != QStringLiteral("Dukla") && text.text != QStringLiteral("7")) {
        EXPECT_FALSE(largerFits);
      }
    }
    EXPECT_EQ(At(placed, Field::Team1).font.pixelSize(), At(placed, Field::Team2).font.pixelSize());
    EXPECT_EQ(At(placed, Field::Score1).font.pixelSize(),
              At(placed, Field::Score2).font.pixelSize());
    // The landscape boards come in growing sizes of the same shape.
    if (c.width <= 3840 && c.width * 9 == c.height * 16) {
      EXPECT_GT(At(placed, Field::Clock).font.pixelSize(), previousClock);
      previousClock = At(placed, Field::Clock).font.pixelSize();
    }
    // It paints at that size.
    const QImage picture = display.grab().toImage();
    EXPECT_EQ(picture.size(), QSize(c.width, c.height) * picture.devicePixelRatio());
  }
  // A board twice as large has a clock about twice as large.
  display.resize(960, 540);
  const int small = At(display.LayOut(), Field::Clock).font.pixelSize();
  display.resize(1920, 1080);
  const int large = At(display.LayOut(), Field::Clock).font.pixelSize();
  EXPECT_GE(large, 2 * small - 2);
  EXPECT_LE(large, 2 * small + 2);
}

// "No signal" dims the board and names the seconds; the board paints
// darker then.
TEST(PanelDisplayTest, NoSignalDimsTheBoard) {
  PanelDisplay display;
  display.resize(640, 360);
  display.ShowPacket(PacketOf(1, "Home", "Away", 88, 88, 35999));
  const auto brightness = [&display] {
    const QImage picture = display.grab().toImage();
    int64_t sum = 0;
    for (int y = 0; y < picture.height(); y += 2)
      for (int x = 0; x < picture.width(); x += 2) sum += qGray(picture.pixel(x, y));
    return sum;
  };
  const int64_t lit = brightness();
  display.ShowNoSignal(5);
  EXPECT_EQ(At(display.LayOut(), Field::NoSignal).text, QStringLiteral("No signal  \u00b7  5 s"));
  EXPECT_LT(brightness(), lit);
  display.ShowNoSignal(std::nullopt);
  EXPECT_TRUE(At(display.LayOut(), Field::NoSignal).text.isEmpty());
  EXPECT_EQ(brightness(), lit);
}

}  // namespace
