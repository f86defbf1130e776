#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

// Every Qt test runs on the offscreen platform, whatever the caller's display:
// tests must not depend on a window manager or pop windows up on a desktop.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
