#include "controls/color_static.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The colour that differs most from the background among the painted pixels: the
// pen colour where glyphs are solid.
QColor StrongestInk(const QImage& image, const QColor& background) {
  QColor strongest = background;
  int best = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const int distance = std::abs(c.red() - background.red()) +
                           std::abs(c.green() - background.green()) +
                           std::abs(c.blue() - background.blue());
      if (distance > best) {
        best = distance;
        strongest = c;
      }
    }
  }
  return strongest;
}

class ColorCStaticTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFont font = m_static.font();
    font.setPixelSize(24);
    font.setBold(true);
    m_static.setFont(font);
    m_static.setText(QStringLiteral("MMMM"));
    m_static.resize(120, 40);
  }

  QImage Render() { return m_static.grab().toImage(); }
  QColor ButtonFace() const { return m_static.palette().color(QPalette::Button); }

  ColorCStatic m_static;
};

// A colour never set paints black text on the button face.
TEST_F(ColorCStaticTest, BlackOnButtonFaceByDefault) {
  const QImage image = Render();
  EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), ButtonFace());
  EXPECT_EQ(StrongestInk(image, ButtonFace()), QColor(Qt::black));
}

// The control-colour request sets the pen and a transparent background and
// answers the button-face brush.
TEST_F(ColorCStaticTest, ControlColourRequest) {
  m_static.SetColor(MakeColorRef(0x12, 0x34, 0x56));
  QImage image(10, 10, QImage::Format_RGB32);
  QPainter painter(&image);
  const QBrush brush = m_static.CtlColor(painter);
  EXPECT_EQ(brush.color(), ButtonFace());
  EXPECT_EQ(painter.pen().color(), QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(painter.backgroundMode(), Qt::TransparentMode);
}

// SetColor repaints nothing; the next paint shows the new colour.
TEST_F(ColorCStaticTest, NewColourShowsAtNextPaint) {
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  m_static.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_static));
  QApplication::processEvents();
  m_static.installEventFilter(&counter);

  m_static.SetColor(MakeColorRef(255, 0, 0));
  EXPECT_EQ(m_static.Color(), 0x0000FFu);
  QApplication::processEvents();
  EXPECT_EQ(counter.paints, 0);

  EXPECT_EQ(StrongestInk(Render(), ButtonFace()), QColor(255, 0, 0));
  EXPECT_GT(counter.paints, 0);
}

}  // namespace
