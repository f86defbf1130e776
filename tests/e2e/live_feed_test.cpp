// The live feed of the running program: a real browser shows the overlay and
// follows a score change; without the feed the program listens nowhere.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "match/match_file.h"
#include "match/match_state.h"
#include "panel/panel_config.h"
#include "tests/e2e/program_files.h"
#include "tests/support/process_sockets.h"
#include "tests/support/test_panel_server.h"

namespace {

constexpr int kWaitMs = 60000;

uint16_t FreePort() {
  TestPanelServer probe;
  return probe.Bind() ? probe.Port() : 0;
}

class LiveFeedProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_folder.isValid());
    ASSERT_TRUE(m_panel.Listen());
    m_previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_folder.path()));
    ASSERT_TRUE(SaveOnePanelConfig(m_panel.Port()));
    MatchState state{};
    // "Žabovec" and "Plzeň" in Windows-1250.
    SetTeamName(state.team1,
                "\x8E"
                "abovec");
    SetTeamName(state.team2, "Plze\xF2");
    state.score1 = 3;
    state.score2 = 2;
    state.timeFormat = 1;
    state.elapsedSeconds = 754;
    ASSERT_TRUE(SaveMatchState(state));
  }
  void TearDown() override {
    for (QProcess* process : {&m_program, &m_display}) {
      if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
      }
    }
    QDir::setCurrent(m_previous);
  }

  void StartProgram(const QStringList& arguments, const QProcessEnvironment& env) {
    m_program.setProcessEnvironment(env);
    m_program.setWorkingDirectory(m_folder.path());
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(QStringLiteral(KELVO_PROGRAM_PATH), arguments);
    ASSERT_TRUE(m_program.waitForStarted(10000));
    // Up and running once its panel hears from it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_panel.AcceptedCount() >= 1; }, kWaitMs));
  }

  // For a program whose panel is not the test's.
  void StartProgramWithoutPanel(const QProcessEnvironment& env) {
    m_program.setProcessEnvironment(env);
    m_program.setWorkingDirectory(m_folder.path());
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(QStringLiteral(KELVO_PROGRAM_PATH), {});
    ASSERT_TRUE(m_program.waitForStarted(10000));
  }

  static QProcessEnvironment Offscreen() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir::currentPath() + QStringLiteral("/config"));
    return env;
  }

  // A display of its own, so a key can reach the program's window. Empty
  // when it cannot start.
  QString StartDisplay() {
    m_display.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("1024x768x24"),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_display.waitForStarted(10000)) return {};
    QByteArray number;
    if (!QTest::qWaitFor(
            [&] {
              number += m_display.readAllStandardOutput();
              return number.contains('\n');
            },
            kWaitMs))
      return {};
    return QStringLiteral(":") + QString::fromLatin1(number.trimmed());
  }

  // The overlay's document as the browser has built it.
  QString DumpOverlay(uint16_t port) {
    QProcess browser;
    browser.start(
        QStringLiteral("chromium"),
        {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
         QStringLiteral("--disable-gpu"),
         QStringLiteral("--user-data-dir=") + m_folder.path() + QStringLiteral("/chromium"),
         QStringLiteral("--virtual-time-budget=3000"), QStringLiteral("--dump-dom"),
         QStringLiteral("http://127.0.0.1:%1/overlay?layout=stack").arg(port)});
    if (!browser.waitForFinished(kWaitMs)) {
      browser.kill();
      browser.waitForFinished(5000);
      return {};
    }
    return QString::fromUtf8(browser.readAllStandardOutput());
  }

  QTemporaryDir m_folder;
  TestPanelServer m_panel;
  QString m_previous;
  QProcess m_program;
  QProcess m_display;
};

// The browser's overlay shows the names, scores and clock of the running
// program, and a score change once it happens.
TEST_F(LiveFeedProgramTest, BrowserOverlayFollowsTheScore) {
  for (const char* tool : {"chromium", "Xvfb", "xdotool"}) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
      GTEST_SKIP() << tool << " is missing: the overlay is not checked in a browser";
  }
  const QString display = StartDisplay();
  ASSERT_FALSE(display.isEmpty());
  QProcessEnvironment env = Offscreen();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("DISPLAY"), display);
  const uint16_t port = FreePort();
  StartProgram({QStringLiteral("--feed"), QStringLiteral("127.0.0.1:%1").arg(port)}, env);

  const auto contains = [](const QString& dom, const char* text) {
    return dom.contains(QString::fromUtf8(text));
  };
  QString dom;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        dom = DumpOverlay(port);
        return contains(dom, "id=\"score1\">3<");
      },
      kWaitMs))
      << dom.toStdString();
  EXPECT_TRUE(contains(dom,
                       "id=\"team1\">\xC5\xBD"
                       "abovec<"))
      << dom.toStdString();
  EXPECT_TRUE(contains(dom, "id=\"team2\">Plze\xC5\x88<"));
  EXPECT_TRUE(contains(dom, "id=\"score2\">2<"));
  EXPECT_TRUE(contains(dom, "id=\"clock\">12:34<"));

  // F6 is team 1's +1: the key reaches the window through the display.
  QProcess key;
  key.setProcessEnvironment(env);
  const QString pid = QString::number(m_program.processId());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        key.start(QStringLiteral("sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("w=$(xdotool search --onlyvisible --pid %1 | tail -1) && "
                                  "xdotool windowfocus --sync $w && xdotool key F6")
                       .arg(pid)});
        return key.waitForFinished(kWaitMs) && key.exitCode() == 0;
      },
      kWaitMs));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        dom = DumpOverlay(port);
        return contains(dom, "id=\"score1\">4<");
      },
      kWaitMs))
      << dom.toStdString();
  EXPECT_TRUE(contains(dom, "id=\"score2\">2<"));
}

// Without the feed the program holds no listening socket at all; with it,
// exactly one.
TEST_F(LiveFeedProgramTest, NoListeningSocketWithoutTheFeed) {
  StartProgram({}, Offscreen());
  EXPECT_TRUE(ListeningTcpSockets(QString::number(m_program.processId())).empty());
  // Ended as a termination signal ends it: saved, so the next start asks
  // nothing about recovering the match.
  m_program.terminate();
  ASSERT_TRUE(m_program.waitForFinished(kWaitMs));

  const uint16_t port = FreePort();
  const int accepted = m_panel.AcceptedCount();
  StartProgram({QStringLiteral("--feed"), QStringLiteral("127.0.0.1:%1").arg(port)}, Offscreen());
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_panel.AcceptedCount() > accepted; }, kWaitMs));
  EXPECT_EQ(ListeningTcpSockets(QString::number(m_program.processId())).size(), 1u);
}

// kelvo-panel --json prints the live feed's document of what it receives: one
// line per changed state, without "link".
TEST_F(LiveFeedProgramTest, PanelEmulatorPrintsTheDocument) {
  const uint16_t port = FreePort();
  QProcess emulator;
  emulator.setProcessEnvironment(Offscreen());
  emulator.start(QStringLiteral(KELVO_PANEL_PATH),
                 {QStringLiteral("--json"), QStringLiteral("--port"), QString::number(port)});
  ASSERT_TRUE(emulator.waitForStarted(10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !TestPanelServer::IsPortFree(port); }, kWaitMs));
  ASSERT_TRUE(SaveOnePanelConfig(port));
  StartProgramWithoutPanel(Offscreen());

  QByteArray output;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        output += emulator.readAllStandardOutput();
        return output.contains('\n');
      },
      kWaitMs));
  const QByteArray first = output.left(output.indexOf('\n'));
  const QJsonObject document = QJsonDocument::fromJson(first).object();
  EXPECT_EQ(document.value("version").toInt(), 1) << first.constData();
  EXPECT_EQ(document.value("sequence").toInt(), 1);
  const QJsonArray teams = document.value("teams").toArray();
  EXPECT_EQ(teams[0].toObject().value("name").toString(), QString::fromUtf8("\xC5\xBD"
                                                                            "abovec"));
  EXPECT_EQ(teams[1].toObject().value("name").toString(), QString::fromUtf8("Plze\xC5\x88"));
  EXPECT_EQ(teams[0].toObject().value("score").toInt(), 3);
  EXPECT_EQ(document.value("clock").toObject().value("large").toString(), QStringLiteral("12:34"));
  EXPECT_FALSE(document.contains("link"));
  // The program repeats the same state with every tick: no new line for it.
  QTest::qWait(1500);
  output += emulator.readAllStandardOutput();
  EXPECT_EQ(output.count('\n'), 1) << output.constData();
  emulator.kill();
  emulator.waitForFinished(5000);
}

// A wrong --feed is refused before any window, with the form it takes.
TEST(LiveFeedCommandLineTest, WrongFeedIsRefused) {
  for (const char* value :
       {"8700", "127.0.0.1", "127.0.0.1:0", "127.0.0.1:70000", "host:8700", "127.0.0.1:http"}) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(KELVO_PROGRAM_PATH),
                  {QStringLiteral("--feed"), QString::fromLatin1(value)});
    ASSERT_TRUE(program.waitForFinished(kWaitMs)) << value;
    EXPECT_EQ(program.exitCode(), 2) << value;
    EXPECT_TRUE(program.readAllStandardError().contains("--feed takes ADDRESS:PORT")) << value;
  }
}

}  // namespace
