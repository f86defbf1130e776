#include <QColor>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

QImage Load(const QString& path) { return QImage(path).convertToFormat(QImage::Format_ARGB32); }

QString RenderedIcon(int size) {
  return QStringLiteral(KELVO_ICON_DIR "/%1x%1/kelvo.png").arg(size);
}

// The largest difference of one colour channel or alpha between two images of
// the same size.
int LargestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y);
      const QColor q = b.pixelColor(x, y);
      largest = std::max({largest, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                          std::abs(p.blue() - q.blue()), std::abs(p.alpha() - q.alpha())});
    }
  }
  return largest;
}

// The program's own application icon is the desktop icon's drawing rendered at
// its 64 pixels, so the window and the menu show the same picture. (A small
// tolerance lets another version of the renderer round edges differently.)
TEST(IconTest, ProgramIconIsTheDrawing) {
  const QImage own = Load(QStringLiteral(KELVO_APP_ICON));
  const QImage rendered = Load(RenderedIcon(64));
  ASSERT_FALSE(own.isNull());
  ASSERT_FALSE(rendered.isNull());
  ASSERT_EQ(own.size(), rendered.size());
  EXPECT_LE(LargestDifference(own, rendered), 8);
}

// Every size of the theme is rendered at that size and shows something.
TEST(IconTest, EveryThemeSizeIsRendered) {
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QImage icon = Load(RenderedIcon(size));
    ASSERT_FALSE(icon.isNull()) << size;
    EXPECT_EQ(icon.size(), QSize(size, size));
    EXPECT_EQ(icon.pixelColor(size / 2, size / 2).alpha(), 255) << size;
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0) << size;
  }
}

}  // namespace
