#include "platform/ui/display_check.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// A window system is named by a display variable, by a platform chosen in the
// environment, or by -platform on the command line; nothing else counts.
TEST(DisplayCheckTest, WhatNamesAWindowSystem) {
  struct Case {
    const char* what;
    DisplayEnvironment environment;
    bool named;
  };
  const Case cases[] = {
      {"nothing", {}, false},
      {"X display", {QStringLiteral(":0"), {}, {}, false}, true},
      {"Wayland display", {{}, QStringLiteral("wayland-0"), {}, false}, true},
      {"platform variable", {{}, {}, QStringLiteral("offscreen"), false}, true},
      {"platform argument", {{}, {}, {}, true}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(NamesWindowSystem(c.environment), c.named) << c.what;
}

// -platform counts with one dash or two, and only with its value after it.
TEST(DisplayCheckTest, PlatformArgument) {
  struct Case {
    std::vector<const char*> argv;
    bool platformArgument;
  };
  const Case cases[] = {
      {{"kelvo"}, false},
      {{"kelvo", "-platform", "offscreen"}, true},
      {{"kelvo", "--platform", "offscreen"}, true},
      {{"kelvo", "--dir", "x", "-platform", "vnc"}, true},
      {{"kelvo", "-platform"}, false},
      {{"kelvo", "--platformtheme", "gtk3"}, false},
  };
  for (const Case& c : cases) {
    const DisplayEnvironment environment =
        CurrentDisplayEnvironment(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(environment.platformArgument, c.platformArgument)
        << c.argv.size() << " " << c.argv.back();
  }
}

// The line names the program, the reason and the virtual display's command.
TEST(DisplayCheckTest, LineSaysWhyAndHow) {
  const QString line = NoDisplayLine(QStringLiteral("kelvo"), QStringLiteral("no display"));
  EXPECT_TRUE(line.startsWith(QStringLiteral("kelvo: "))) << qPrintable(line);
  EXPECT_TRUE(line.contains(QStringLiteral("no display"))) << qPrintable(line);
  EXPECT_TRUE(line.contains(QStringLiteral("xvfb-run -a kelvo"))) << qPrintable(line);
  EXPECT_FALSE(line.contains(QLatin1Char('\n')));
}

}  // namespace
