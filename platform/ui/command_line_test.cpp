#include "platform/ui/command_line.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

namespace {

// The window system's options and their values are left for QApplication,
// with one dash or two and in the -name=value form; everything else reaches
// the program's parser in its order.
TEST(CommandLineTest, WithoutQtOptions) {
  struct Case {
    QStringList arguments;
    QStringList kept;
  };
  const QString p = QStringLiteral("kelvo");
  const Case cases[] = {
      {{p}, {p}},
      {{p, "-platform", "offscreen"}, {p}},
      {{p, "--platform", "offscreen", "--version"}, {p, "--version"}},
      {{p, "-style", "fusion", "--dir", "d"}, {p, "--dir", "d"}},
      {{p, "-style=fusion", "-reverse", "-h"}, {p, "-h"}},
      {{p, "-stylesheet", "a.qss", "-qwindowtitle", "T", "-geometry", "10x10", "x"}, {p, "x"}},
      {{p, "--bogus", "-platformtheme", "gtk3"}, {p, "--bogus"}},
      {{p, "-stylex"}, {p, "-stylex"}},
      {{p, "-platform"}, {p}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WithoutQtOptions(c.arguments), c.kept) << qPrintable(c.arguments.join(' '));
}

// The version comes from the build, as "major.minor".
TEST(CommandLineTest, VersionFromTheBuild) {
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+(\\.\\d+)?$"))
                  .match(ProgramVersion())
                  .hasMatch())
      << qPrintable(ProgramVersion());
  ProgramCommandLine commandLine(QStringLiteral("kelvo"), QStringLiteral("The program."));
  EXPECT_EQ(commandLine.VersionLine(), QStringLiteral("kelvo ") + ProgramVersion());
}

// The help names the program (not a placeholder), the options and Qt's own.
TEST(CommandLineTest, HelpText) {
  ProgramCommandLine commandLine(QStringLiteral("kelvo"), QStringLiteral("The program."));
  commandLine.AddOption(QCommandLineOption(QStringLiteral("dir"), QStringLiteral("The folder."),
                                           QStringLiteral("DIR")));
  const QString help = commandLine.HelpText();
  EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: kelvo [options]"))) << qPrintable(help);
  for (const char* part : {"--help", "--version", "--dir <DIR>", "The program.", "-platform NAME"})
    EXPECT_TRUE(help.contains(QLatin1String(part))) << part;
}

}  // namespace
