#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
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
#include "tests/e2e/program_files.h"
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

const Program& Kelvo() { return kPrograms[0]; }
const Program& Panel() { return kPrograms[1]; }
const Program& Gallery() { return kPrograms[2]; }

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
Finished RunToEnd(const Program& program, const QStringList& arguments,
                  const QProcessEnvironment& environment,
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

// Writes a panel configuration that points the first panel at `port` into
// `folder`, with the record's own save function (which names the file
// relative to the working folder).
void WritePanelConfigInto(const QString& folder, uint16_t port) {
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder));
  const bool saved = SaveOnePanelConfig(port);
  QDir::setCurrent(previous);
  ASSERT_TRUE(saved);
}

// Starts kelvo on the offscreen platform (chosen by its command line, with no
// display in the environment), waits until it feeds `panel`, which shows it
// has read its panel configuration, and ends it with SIGTERM, which saves the
// match state.
void RunKelvoUntilItFeeds(TestPanelServer& panel, const QStringList& arguments,
                          const QProcessEnvironment& environment, const QString& workingFolder) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(workingFolder);
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start(QString::fromLatin1(Kelvo().path),
                QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")} + arguments);
  ASSERT_TRUE(process.waitForStarted(10000));
  const bool fed = QTest::qWaitFor(
      [&] {
        panel.ReadAvailable();
        return panel.AcceptedCount() > 0 && !panel.Received(0).empty();
      },
      20000);
  ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_TRUE(fed) << "no packet reached the panel: the configuration was not read";
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
}

QStringList FilesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files, QDir::Name);
}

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

  const Finished finished = RunToEnd(Panel(),
                                     {QStringLiteral("--port"), QString::number(taken.Port()),
                                      QStringLiteral("--screenshot"), picture},
                                     Offscreen());
  EXPECT_EQ(finished.status, QProcess::NormalExit);
  EXPECT_NE(finished.code, 0);
  const QRegularExpressionMatch suggested =
      QRegularExpression(QStringLiteral("--port (\\d+)")).match(finished.err);
  ASSERT_TRUE(suggested.hasMatch()) << qPrintable(finished.err);
  const uint16_t port = static_cast<uint16_t>(suggested.captured(1).toUInt());
  EXPECT_NE(port, taken.Port());
  EXPECT_TRUE(TestPanelServer::IsPortFree(port)) << port;
  EXPECT_TRUE(QFileInfo::exists(picture));
}

// Whether a connection to 127.0.0.1:port is taken now.
bool CanConnect(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// --ports: the panel listens on each of the ports it is given.
TEST(CommandLineTest, PanelListensOnEachOfSeveralPorts) {
  std::vector<uint16_t> ports;
  for (int i = 0; i < 2; ++i) {
    TestPanelServer probe;
    ASSERT_TRUE(probe.Bind());
    ports.push_back(probe.Port());
  }
  ASSERT_NE(ports[0], ports[1]);
  const QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString picture = folder.filePath(QStringLiteral("panel.png"));

  QProcess process;
  process.setProcessEnvironment(Offscreen());
  process.start(QString::fromLatin1(Panel().path),
                {QStringLiteral("--ports"), QStringLiteral("%1,%2").arg(ports[0]).arg(ports[1]),
                 QStringLiteral("--screenshot"), picture});
  ASSERT_TRUE(process.waitForStarted(10000));
  // It listens from its start until the picture three seconds later.
  for (const uint16_t port : ports) {
    SCOPED_TRACE(port);
    EXPECT_TRUE(QTest::qWaitFor([&] { return CanConnect(port); }, 10000));
  }
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  EXPECT_TRUE(QFileInfo::exists(picture));
}

// --help and --version are answered on stdout with status 0 before any window,
// so without a display; Qt's own options beside them are let through.
TEST(CommandLineTest, HelpAndVersionWithoutADisplay) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const QString name = QString::fromLatin1(program.name);
    const QString versionLine = name + QStringLiteral(" " KELVO_VERSION "\n");
    const Finished help = RunToEnd(program, {QStringLiteral("--help")}, WithoutDisplay());
    EXPECT_EQ(help.status, QProcess::NormalExit);
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(
        help.out.startsWith(QStringLiteral("Usage: ") + name + QStringLiteral(" [options]")))
        << qPrintable(help.out);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--version"))) << qPrintable(help.out);
    EXPECT_TRUE(help.err.isEmpty()) << qPrintable(help.err);

    const std::vector<QStringList> versionCalls = {
        {QStringLiteral("--version")},
        {QStringLiteral("-v")},
        {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--version")},
        {QStringLiteral("--version"), QStringLiteral("-style"), QStringLiteral("fusion"),
         QStringLiteral("-reverse")},
    };
    for (const QStringList& arguments : versionCalls) {
      const Finished version = RunToEnd(program, arguments, WithoutDisplay());
      EXPECT_EQ(version.code, 0) << qPrintable(arguments.join(' '));
      EXPECT_EQ(version.out, versionLine) << qPrintable(arguments.join(' '));
    }
  }
}

// A wrong option or value is one line on stderr with a hint at --help and
// status 2, before any window: it is found without a display (which would be
// status 1 otherwise).
TEST(CommandLineTest, WrongOptionsEndWithStatusTwoBeforeAnyWindow) {
  const QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString file = folder.filePath(QStringLiteral("plain-file"));
  QFile plain(file);
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  const QString missing = folder.filePath(QStringLiteral("no-such-folder"));

  struct Case {
    const Program& program;
    QStringList arguments;
  };
  const Case cases[] = {
      {Kelvo(), {QStringLiteral("--bogus")}},
      {Kelvo(), {QStringLiteral("-x")}},
      {Kelvo(), {QStringLiteral("stray")}},
      {Kelvo(), {QStringLiteral("--dir")}},
      {Kelvo(), {QStringLiteral("--dir"), missing}},
      {Kelvo(), {QStringLiteral("--dir"), file}},
      {Kelvo(), {QStringLiteral("--dir"), folder.path(), QStringLiteral("--user-data")}},
      {Panel(), {QStringLiteral("--bogus")}},
      {Panel(), {QStringLiteral("--port"), QStringLiteral("0")}},
      {Panel(), {QStringLiteral("--listen"), QStringLiteral("nowhere")}},
      {Panel(), {QStringLiteral("--ports"), QStringLiteral("7000,x")}},
      {Panel(),
       {QStringLiteral("--port"), QStringLiteral("7000"), QStringLiteral("--ports"),
        QStringLiteral("7001")}},
      {Gallery(), {QStringLiteral("--bogus")}},
      {Gallery(), {QStringLiteral("--page"), QStringLiteral("9")}},
      {Gallery(), {QStringLiteral("--screenshot")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program.name) + " " + c.arguments.join(' ').toStdString());
    const Finished finished = RunToEnd(c.program, c.arguments, WithoutDisplay(), folder.path());
    EXPECT_EQ(finished.status, QProcess::NormalExit);
    EXPECT_EQ(finished.code, 2);
    const QStringList lines = Lines(finished.err);
    ASSERT_EQ(lines.size(), 1) << qPrintable(finished.err);
    EXPECT_TRUE(lines[0].startsWith(QString::fromLatin1(c.program.name) + QStringLiteral(": ")))
        << qPrintable(lines[0]);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("--help"))) << qPrintable(lines[0]);
    EXPECT_TRUE(finished.out.isEmpty()) << qPrintable(finished.out);
  }
  EXPECT_FALSE(QFileInfo::exists(missing)) << "--dir must not create a folder";
}

// Qt's own options reach Qt: the platform and the style named on the command
// line open a window with no display in the environment.
TEST(CommandLineTest, QtOptionsReachQt) {
  const QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString picture = folder.filePath(QStringLiteral("gallery.png"));
  const Finished finished =
      RunToEnd(Gallery(),
               {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-style"),
                QStringLiteral("fusion"), QStringLiteral("--page"), QStringLiteral("1"),
                QStringLiteral("--screenshot"), picture},
               WithoutDisplay());
  EXPECT_EQ(finished.code, 0) << qPrintable(finished.err);
  EXPECT_TRUE(QFileInfo::exists(picture));
}

// --dir DIR: the program reads its panel configuration from DIR and saves the
// match state there, however far the working folder is.
TEST(CommandLineTest, KelvoKeepsItsFilesInDir) {
  const QTemporaryDir working;
  const QTemporaryDir files;
  ASSERT_TRUE(working.isValid() && files.isValid());
  TestPanelServer panel;
  ASSERT_TRUE(panel.Listen());
  WritePanelConfigInto(files.path(), panel.Port());

  RunKelvoUntilItFeeds(panel, {QStringLiteral("--dir"), files.path()}, WithoutDisplay(),
                       working.path());
  // The two files, the event log and the folder's lock; the journal is gone
  // after the saved end.
  EXPECT_EQ(FilesIn(files.path()),
            (QStringList{QString::fromLatin1(kMatchStateFileName),
                         QString::fromLatin1(kPanelConfigFileName), QStringLiteral("kelvo.lock"),
                         QStringLiteral("kelvo.log")}));
  EXPECT_TRUE(FilesIn(working.path()).isEmpty()) << qPrintable(FilesIn(working.path()).join(' '));
}

// --user-data: the files live in $XDG_DATA_HOME/kelvo, or ~/.local/share/kelvo
// without it; the folder is created on the first start.
TEST(CommandLineTest, KelvoKeepsItsFilesInTheUserDataFolder) {
  const QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  struct Case {
    const char* what;
    const char* variable;
    QString value;
    QString dataFolder;
  };
  // clang-format off
  const Case cases[] = {
      {"XDG_DATA_HOME", "XDG_DATA_HOME", root.filePath(QStringLiteral("data")), root.filePath(QStringLiteral("data/kelvo"))},
      {"HOME alone", "HOME", root.filePath(QStringLiteral("home")), root.filePath(QStringLiteral("home/.local/share/kelvo"))},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QProcessEnvironment environment = WithoutDisplay();
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.insert(QString::fromLatin1(c.variable), c.value);
    ASSERT_FALSE(QFileInfo::exists(c.dataFolder));

    // The folder comes with the options' checks, before the window system.
    const Finished first =
        RunToEnd(Kelvo(), {QStringLiteral("--user-data")}, environment, root.path());
    EXPECT_EQ(first.code, 1) << qPrintable(first.err);
    EXPECT_TRUE(QFileInfo(c.dataFolder).isDir());

    TestPanelServer panel;
    ASSERT_TRUE(panel.Listen());
    WritePanelConfigInto(c.dataFolder, panel.Port());
    RunKelvoUntilItFeeds(panel, {QStringLiteral("--user-data")}, environment, root.path());
    EXPECT_TRUE(QFileInfo::exists(c.dataFolder + QLatin1Char('/') +
                                  QString::fromLatin1(kMatchStateFileName)));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QString::fromLatin1(kMatchStateFileName))));
  }
}

}  // namespace
