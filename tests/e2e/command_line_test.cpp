#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "match/match_file.h"
#include "panel/panel_config.h"
#include "tests/support/test_panel_server.h"

namespace {

struct Program {
  const char* name;
  const char* path;
};

const Program kPrograms[] = {
    {"kelvo", KELVO_PROGRAM_PATH},
    {"kelvo-panel", KELVO_PANEL_PATH},
    {"kelvo-gallery", KELVO_GALLERY_PATH},
};

const Program& Panel() { return kPrograms[1]; }

struct Finished {
  QProcess::ExitStatus status = QProcess::CrashExit;
  int code = -1;
  QString out;
  QString err;
};

// The environment of a desktop-less machine: no display, no platform chosen.
QProcessEnvironment WithoutDisplay() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
  return environment;
}

QProcessEnvironment Offscreen() {
  QProcessEnvironment environment = WithoutDisplay();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return environment;
}

// Runs a program to its end. Everything here ends by itself; the limit only
// keeps a wrong program from hanging the test.
Finished RunToEnd(const Program& program, const QStringList& arguments, const QProcessEnvironment& environment,
                  const QString& folder = QDir::tempPath()) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(folder);
  process.start(QString::fromLatin1(program.path), arguments);
  Finished finished;
  if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished(5000);
    finished.err = QStringLiteral("did not end");
    return finished;
  }
  finished.status = process.exitStatus();
  finished.code = process.exitCode();
  finished.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  finished.err = QString::fromLocal8Bit(process.readAllStandardError());
  return finished;
}

QStringList Lines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

// Without any display a program says so in one line, with the way to get a
// virtual one, and ends with status 1; a display that cannot be reached is
// said the same way. (Qt alone aborts with advice to reinstall.)
TEST(CommandLineTest, NoDisplayIsOneLineAndStatusOne) {
  QProcessEnvironment unreachable = WithoutDisplay();
  // Nothing listens for an X server of that number on this machine.
  unreachable.insert(QStringLiteral("DISPLAY"), QStringLiteral(":9731"));
  const std::vector<std::pair<const char*, QProcessEnvironment>> environments = {
      {"no display", WithoutDisplay()},
      {"unreachable display", unreachable},
  };
  for (const Program& program : kPrograms) {
    for (const auto& [what, environment] : environments) {
      SCOPED_TRACE(std::string(program.name) + ", " + what);
      const Finished finished = RunToEnd(program, {}, environment);
      EXPECT_EQ(finished.status, QProcess::NormalExit);
      EXPECT_EQ(finished.code, 1);
      const QStringList lines = Lines(finished.err);
      ASSERT_EQ(lines.size(), 1) << qPrintable(finished.err);
      EXPECT_TRUE(lines[0].startsWith(QString::fromLatin1(program.name) + QStringLiteral(": ")))
          << qPrintable(lines[0]);
      EXPECT_TRUE(lines[0].contains(QStringLiteral("xvfb-run"))) << qPrintable(lines[0]);
    }
  }
}

// A port in use gets a free port suggested in its place, never itself, and
// --screenshot then ends with a failure status (the picture, showing why, is
// still written).
TEST(CommandLineTest, PanelOnATakenPortSuggestsAFreeOneAndFails) {
  TestPanelServer taken;
  ASSERT_TRUE(taken.Listen());
  const QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString picture = folder.filePath(QStringLiteral("panel.png"));

  const Finished finished =
      RunToEnd(Panel(), {QStringLiteral("--port"), QString::number(taken.Port()), QStringLiteral("--screenshot"), picture},
               Offscreen());
  EXPECT_EQ(finished.status, QProcess::NormalExit);
  EXPECT_NE(finished.code, 0);
  const QRegularExpressionMatch suggested = QRegularExpression(QStringLiteral("--port (\\d+)")).match(finished.err);
  ASSERT_TRUE(suggested.hasMatch()) << qPrintable(finished.err);
  const uint16_t port = static_cast<uint16_t>(suggested.captured(1).toUInt());
  EXPECT_NE(port, taken.Port());
  EXPECT_TRUE(TestPanelServer::IsPortFree(port)) << port;
  EXPECT_TRUE(QFileInfo::exists(picture));
}

}  // namespace
