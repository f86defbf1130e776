// Whole-program crash tests: the built program runs on a virtual X display of
// the test's own, an operator's key presses and clicks reach it through the X
// server (xdotool), and it is killed outright (SIGKILL) at chosen and at random
// moments. What it journaled must come back, whole, when it starts again.
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/dialog_resources.h"
#include "journal/journal_record.h"
#include "journal/journal_recovery.h"
#include "match/match_file.h"
#include "match/match_state.h"
#include "panel/panel_config.h"
#include "tests/e2e/program_files.h"
#include "tests/support/test_panel_server.h"

namespace {

constexpr std::size_t kPacket = TestPanelServer::kPacketSize;
// The clock's value in KelvoSC.cfg: a start counts on from it.
constexpr int64_t kSavedElapsed = 754;
// Long enough for a start of the sanitizer build on a machine busy with other
// builds; a healthy run needs a fraction of it.
constexpr int kPatienceMs = 60000;

template <typename T>
T Value(T field) {
  return field;
}

// One packet as a panel received it, with the test's steady and wall clock
// times of its reading. The reading comes after the program had the state, so
// "received by then" is proof that the program had the state by then.
struct PanelView {
  qint64 readAt = 0;      // steady clock, ms
  qint64 readAtWall = 0;  // wall clock, ms since the epoch
  std::string team1;
  std::string team2;
  int32_t score1 = 0;
  int32_t score2 = 0;
  int32_t runFlag = 0;
  int64_t elapsed = 0;
};

PanelView ViewOf(const MatchState& state) {
  PanelView view;
  view.team1 = std::string(TeamName(state.team1));
  view.team2 = std::string(TeamName(state.team2));
  view.score1 = state.score1;
  view.score2 = state.score2;
  view.runFlag = state.runFlag;
  view.elapsed = state.elapsedSeconds;
  return view;
}

// A virtual X server on a display number it picks itself (-displayfd), so that
// tests running at once never share a display.
class VirtualDisplay {
 public:
  ~VirtualDisplay() {
    if (m_server.state() != QProcess::NotRunning) {
      m_server.kill();
      m_server.waitForFinished(5000);
    }
  }

  [[nodiscard]] bool Start(const QString& program) {
    m_server.setStandardErrorFile(QProcess::nullDevice());
    m_server.start(program, {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0",
                             "1024x768x24"});
    if (!m_server.waitForStarted(10000)) return false;
    // The number comes once the server accepts clients. -noreset: by default
    // the server resets when its last client leaves, and a program started
    // in that moment finds no display.
    QByteArray said;
    QElapsedTimer waited;
    waited.start();
    while (!said.contains('\n') && waited.elapsed() < kPatienceMs &&
           m_server.state() == QProcess::Running) {
      m_server.waitForReadyRead(500);
      said += m_server.readAllStandardOutput();
    }
    if (!said.contains('\n')) return false;
    m_name = QStringLiteral(":") + QString::fromLatin1(said.trimmed());
    return true;
  }

  [[nodiscard]] const QString& Name() const { return m_name; }

 private:
  QProcess m_server;
  QString m_name;
};

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
      GTEST_SKIP() << "Xvfb is missing: the whole-program crash tests need a virtual X display "
                      "(Debian package xvfb; scripts/setup installs it)";
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        << "xdotool is missing (Debian package xdotool; scripts/setup installs it)";
    ASSERT_TRUE(m_folder.isValid());
    ASSERT_TRUE(m_display.Start(xvfb)) << "Xvfb did not start";
    ASSERT_TRUE(m_panel.Listen());
    m_previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_folder.path()));
    m_clock.start();
    WritePanelConfig();
    m_runtimeFolder = m_folder.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(m_runtimeFolder));
    ASSERT_TRUE(QFile::setPermissions(m_runtimeFolder,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  }

  void TearDown() override {
    if (m_program.state() != QProcess::NotRunning) {
      m_program.kill();
      m_program.waitForFinished(5000);
    }
    if (!m_previous.isEmpty()) QDir::setCurrent(m_previous);
  }

  void WritePanelConfig() { ASSERT_TRUE(SaveOnePanelConfig(m_panel.Port())); }

  // The match the folder's KelvoSC.cfg holds, as after a normal end.
  static void WriteSavedMatch() {
    MatchState state{};
    SetTeamName(state.team1, "Home");
    SetTeamName(state.team2, "Away");
    state.score1 = 3;
    state.score2 = 2;
    state.elapsedSeconds = kSavedElapsed;
    ASSERT_TRUE(SaveMatchState(state));
  }

  QProcessEnvironment ProgramEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display.Name());
    env.insert("QT_QPA_PLATFORM", "xcb");
    // The user's settings (the keys) come from the test's folder, and no
    // desktop's theme changes the windows: the message boxes' buttons stand in
    // the order the program adds them.
    const QString home = m_folder.filePath(QStringLiteral("home"));
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    env.insert("XDG_RUNTIME_DIR", m_runtimeFolder);
    for (const char* name :
         {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE"})
      env.remove(QString::fromLatin1(name));
    return env;
  }

  void StartProgram() {
    m_connection = m_panel.AcceptedCount();
    m_program.setProcessEnvironment(ProgramEnvironment());
    m_program.setWorkingDirectory(m_folder.path());
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(QStringLiteral(KELVO_PROGRAM_PATH), {});
    ASSERT_TRUE(m_program.waitForStarted(10000)) << KELVO_PROGRAM_PATH;
  }

  // Kills the program outright; the steady clock time just before the kill.
  qint64 KillProgram() {
    const qint64 at = m_clock.elapsed();
    EXPECT_EQ(::kill(static_cast<pid_t>(m_program.processId()), SIGKILL), 0);
    EXPECT_TRUE(m_program.waitForFinished(10000));
    return at;
  }

  // Runs xdotool on the test's display: its output, or nothing when it failed
  // (a search that finds no window fails too).
  std::optional<QString> Xdo(const QStringList& arguments) const {
    QProcess xdo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display.Name());
    xdo.setProcessEnvironment(env);
    xdo.start(QStringLiteral("xdotool"), arguments);
    if (!xdo.waitForFinished(20000) || xdo.exitStatus() != QProcess::NormalExit ||
        xdo.exitCode() != 0)
      return std::nullopt;
    return QString::fromLatin1(xdo.readAllStandardOutput()).trimmed();
  }

  void Keys(const QStringList& keys) {
    ASSERT_TRUE(Xdo(QStringList{QStringLiteral("key")} + keys)) << keys.join(' ').toStdString();
  }

  // Waits for a shown window whose title matches `pattern` and gives it the
  // keyboard focus; its X window id, empty when none came.
  QString FocusWindow(const QString& pattern) {
    QString id;
    const bool shown = QTest::qWaitFor(
        [&] {
          Poll();
          const std::optional<QString> found = Xdo({"search", "--onlyvisible", "--name", pattern});
          if (!found || found->isEmpty()) return false;
          id = found->split('\n').first();
          return true;
        },
        kPatienceMs);
    if (!shown || !Xdo({"windowfocus", "--sync", id})) {
      ADD_FAILURE() << "no window " << pattern.toStdString() << " to focus";
      return {};
    }
    return id;
  }

  // Waits for the recovery prompt and answers it with `keys`.
  void AnswerPrompt(const QStringList& keys) {
    ASSERT_FALSE(FocusWindow(QStringLiteral("^Kelvo$")).isEmpty()) << "no recovery prompt";
    Keys(keys);
  }

  // Clicks the middle of a main window control, found from the window's size
  // and the template's dialog units, then presses `keys` and types `text`.
  // Keys go through the X server's test extension to the focused window, as a
  // keyboard's would (not as events sent to a window, which programs may
  // treat differently).
  void Click(const QString& window, int controlId, const QString& keys = {},
             const QString& text = {}) {
    // Every run's window has the same size.
    if (m_windowSize.isEmpty()) {
      const std::optional<QString> geometry = Xdo({"getwindowgeometry", "--shell", window});
      ASSERT_TRUE(geometry);
      for (const QString& line : geometry->split('\n')) {
        if (line.startsWith(QStringLiteral("WIDTH="))) m_windowSize.setWidth(line.mid(6).toInt());
        if (line.startsWith(QStringLiteral("HEIGHT="))) m_windowSize.setHeight(line.mid(7).toInt());
      }
      ASSERT_FALSE(m_windowSize.isEmpty());
    }
    const int width = m_windowSize.width();
    const int height = m_windowSize.height();
    const auto& controls = kMainDialogTemplate.controls;
    const auto control = std::find_if(controls.begin(), controls.end(),
                                      [&](const ControlTemplate& c) { return c.id == controlId; });
    ASSERT_NE(control, controls.end()) << controlId;
    const int x = (control->x + control->cx / 2) * width / kMainDialogTemplate.cx;
    const int y = (control->y + control->cy / 2) * height / kMainDialogTemplate.cy;
    ASSERT_TRUE(Xdo(
        {"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"}));
    QStringList typing;
    if (!keys.isEmpty()) typing << "key" << keys;
    if (!text.isEmpty()) typing << "type" << text;
    if (!typing.isEmpty()) {
      ASSERT_TRUE(Xdo(typing)) << typing.join(' ').toStdString();
    }
  }

  // Reads what the panel holds and records each new whole packet with the
  // time of its reading, connection by connection.
  void Poll() {
    m_panel.ReadAvailable();
    m_views.resize(static_cast<std::size_t>(m_panel.AcceptedCount()));
    const qint64 now = m_clock.elapsed();
    const qint64 wall = QDateTime::currentMSecsSinceEpoch();
    for (int connection = 0; connection < m_panel.AcceptedCount(); ++connection) {
      const std::vector<unsigned char>& bytes = m_panel.Received(connection);
      std::vector<PanelView>& views = m_views[static_cast<std::size_t>(connection)];
      for (std::size_t at = views.size() * kPacket; at + kPacket <= bytes.size(); at += kPacket) {
        MatchState state;
        std::memcpy(static_cast<void*>(&state), &bytes[at + 4], sizeof state);
        PanelView view = ViewOf(state);
        view.readAt = now;
        view.readAtWall = wall;
        views.push_back(view);
      }
    }
  }

  // The packets of the current run of the program so far.
  const std::vector<PanelView>& RunViews() {
    Poll();
    static const std::vector<PanelView> kNone;
    return static_cast<std::size_t>(m_connection) < m_views.size()
               ? m_views[static_cast<std::size_t>(m_connection)]
               : kNone;
  }

  // Waits until the newest packet of this run satisfies `shows`; that packet,
  // or nothing when none came.
  template <typename Predicate>
  std::optional<PanelView> WaitForPanel(Predicate shows, const char* what) {
    std::optional<PanelView> seen;
    const bool ok = QTest::qWaitFor(
        [&] {
          const std::vector<PanelView>& views = RunViews();
          if (views.empty() || !shows(views.back())) return false;
          seen = views.back();
          return true;
        },
        kPatienceMs);
    if (!ok) ADD_FAILURE() << "the panel never showed " << what;
    return seen;
  }

  // Waits until the journal holds a state satisfying `holds`.
  template <typename Predicate>
  bool WaitForJournal(Predicate holds, const char* what) {
    const bool held = QTest::qWaitFor(
        [&] {
          Poll();
          const JournalRead read = ReadJournal(kJournalFileName);
          if (!read.entry) return false;
          MatchState state;
          read.entry->CopyStateTo(state);
          return holds(ViewOf(state));
        },
        kPatienceMs);
    if (!held) ADD_FAILURE() << "the journal never held " << what;
    return held;
  }

  QTemporaryDir m_folder;
  QString m_runtimeFolder;
  QString m_previous;
  VirtualDisplay m_display;
  TestPanelServer m_panel;
  QProcess m_program;
  QElapsedTimer m_clock;
  int m_connection = 0;  // the panel connection of the current run
  QSize m_windowSize;    // the main window's, once known
  std::vector<std::vector<PanelView>> m_views;
};

// Names and scores typed into the running program and a started clock survive
// a kill: restarted, the program asks, and each answer gives the panel the
// match it names: continued with the true match time (the clock counted on
// while the program was down), held at the time of the last change, or the
// match of KelvoSC.cfg.
TEST_F(CrashTest, TypedMatchComesBackAfterAKillAsTheOperatorAnswers) {
  enum class Answer { Continue, Hold, Discard };
  struct Case {
    Answer answer;
    QStringList keys;
    const char* logLine;
  };
  // Enter takes the default button (continue), Esc holds; Tab walks the
  // buttons in the order they were added, so twice from the default one
  // reaches "Discard".
  const Case cases[] = {
      {Answer::Continue, {"Return"}, "recovery: clock continued at "},
      {Answer::Hold, {"Escape"}, "recovery: clock held at "},
      {Answer::Discard, {"Tab", "Tab", "space"}, "recovery: discarded, match from KelvoSC.cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logLine);
    QFile::remove(kJournalFileName);
    WriteSavedMatch();
    StartProgram();
    const QString window = FocusWindow(QStringLiteral("^Kelvo & score$"));
    ASSERT_FALSE(window.isEmpty());
    Click(window, KelvoIds::kTeam1, "ctrl+a", "Lions");
    Click(window, KelvoIds::kTeam2, "ctrl+a", "Tigers");
    Click(window, KelvoIds::kScore1, "ctrl+a", "7");
    ASSERT_TRUE(WaitForPanel(
        [](const PanelView& v) {
          return v.team1 == "Lions" && v.team2 == "Tigers" && v.score1 == 7;
        },
        "the typed names and score"));

    const qint64 beforeStart = QDateTime::currentMSecsSinceEpoch();
    Keys({"F5"});
    const std::optional<PanelView> started =
        WaitForPanel([](const PanelView& v) { return v.runFlag == 1; }, "the started clock");
    ASSERT_TRUE(started);
    ASSERT_TRUE(WaitForPanel([](const PanelView& v) { return v.elapsed >= kSavedElapsed + 2; },
                             "two seconds more on the clock"));
    // A score typed while the clock runs: the held clock stops at this change.
    const qint64 lastChange = QDateTime::currentMSecsSinceEpoch();
    Click(window, KelvoIds::kScore2, "ctrl+a", "5");
    ASSERT_TRUE(WaitForPanel([](const PanelView& v) { return v.score2 == 5; },
                             "the score typed while running"));
    ASSERT_TRUE(WaitForJournal([](const PanelView& v) { return v.score2 == 5 && v.runFlag == 1; },
                               "the running clock and the second score"));
    const qint64 killedWall = QDateTime::currentMSecsSinceEpoch();
    KillProgram();
    // Down for a while, so that a continued clock shows the time it missed.
    QTest::qWait(2000);

    const qint64 restarted = QDateTime::currentMSecsSinceEpoch();
    StartProgram();
    AnswerPrompt(c.keys);
    ASSERT_FALSE(FocusWindow(QStringLiteral("^Kelvo & score$")).isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return RunViews().size() >= 3; }, kPatienceMs));
    const std::vector<PanelView> views = RunViews();
    const PanelView& last = views.back();
    // The clock counts whole seconds of the wall clock from a start between
    // `beforeStart` and the first running packet, on from the saved value:
    // one second either way.
    const int64_t counted = last.elapsed - kSavedElapsed;
    const double sinceStartAtMost = (last.readAtWall - beforeStart) / 1000.0 + 1;
    switch (c.answer) {
      case Answer::Continue:
        EXPECT_EQ(last.runFlag, 1);
        EXPECT_GT(counted, (restarted - started->readAtWall) / 1000.0 - 1);
        EXPECT_LT(counted, sinceStartAtMost);
        break;
      case Answer::Hold:
        for (const PanelView& v : views) {
          EXPECT_EQ(v.runFlag, 0);
          EXPECT_EQ(v.elapsed, last.elapsed);
        }
        EXPECT_GT(counted, (lastChange - started->readAtWall) / 1000.0 - 1);
        EXPECT_LT(counted, (killedWall - beforeStart) / 1000.0 + 1);
        break;
      case Answer::Discard:
        EXPECT_EQ(last.runFlag, 0);
        EXPECT_EQ(last.team1, "Home");
        EXPECT_EQ(last.team2, "Away");
        EXPECT_EQ(last.score1, 3);
        EXPECT_EQ(last.score2, 2);
        EXPECT_EQ(last.elapsed, kSavedElapsed);
        break;
    }
    if (c.answer != Answer::Discard) {
      EXPECT_EQ(last.team1, "Lions");
      EXPECT_EQ(last.team2, "Tigers");
      EXPECT_EQ(last.score1, 7);
      EXPECT_EQ(last.score2, 5);
    }
    std::printf("[ measured ] %s: the clock counted %lld s in the %.1f s since Start\n", c.logLine,
                static_cast<long long>(counted), (last.readAtWall - beforeStart) / 1000.0);
    QFile log(QStringLiteral("kelvo.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(c.logLine));
    KillProgram();
    ASSERT_FALSE(HasFailure());
  }
}

QByteArray FileBytes(const char* name) {
  QFile file(QString::fromLatin1(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A termination signal while the recovery prompt waits for the operator (the
// system going down, the terminal closed) ends the program at once and leaves
// KelvoSC.cfg and the journal as they were: the next start asks again.
TEST_F(CrashTest, SignalAtTheRecoveryPromptEndsTheProgramAndKeepsTheJournal) {
  WriteSavedMatch();
  StartProgram();
  const QString window = FocusWindow(QStringLiteral("^Kelvo & score$"));
  ASSERT_FALSE(window.isEmpty());
  Click(window, KelvoIds::kTeam1, "ctrl+a", "Lions");
  ASSERT_TRUE(WaitForJournal([](const PanelView& v) { return v.team1 == "Lions"; }, "the name"));
  KillProgram();
  const QByteArray journal = FileBytes(kJournalFileName);
  const QByteArray saved = FileBytes(kMatchStateFileName);

  for (int signalNumber : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    StartProgram();
    ASSERT_FALSE(FocusWindow(QStringLiteral("^Kelvo$")).isEmpty()) << "no recovery prompt";
    ASSERT_EQ(::kill(static_cast<pid_t>(m_program.processId()), signalNumber), 0);
    ASSERT_TRUE(m_program.waitForFinished(kPatienceMs)) << "still asking after the signal";
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
    EXPECT_EQ(FileBytes(kJournalFileName), journal);
    EXPECT_EQ(FileBytes(kMatchStateFileName), saved);
    EXPECT_TRUE(RunViews().empty()) << "a packet left before the match was chosen";
  }

  StartProgram();
  AnswerPrompt({"Return"});
  EXPECT_TRUE(WaitForPanel([](const PanelView& v) { return v.team1 == "Lions"; }, "the name"));
  KillProgram();
}

// Where a name typed in one cycle stands: 0 for the name the cycle began with,
// n for the first n characters of the cycle's text, -1 for neither (a state the
// program never had).
int TypedSoFar(const std::string& name, const std::string& before, const std::string& text) {
  if (name == before) return 0;
  if (!name.empty() && name.size() <= text.size() && text.compare(0, name.size(), name) == 0)
    return static_cast<int>(name.size());
  return -1;
}

// Kills at random moments while a name is typed: after each, KelvoSC.cfg and
// the journal are whole, and the journal holds every change the panel had
// received 250 ms before the kill.
//
// The panel's reading time bounds from above when the program had a state (it
// sent it before), so the check leans only on the program: a machine too busy
// to run the test, the panel or xdotool promptly makes the check weaker, never
// false. The program's own promise, a change on disk within 250 ms, is taken
// as it stands; the writes themselves take a few milliseconds (bench/).
//
// Each cycle starts the program anew, which takes the sanitizer build over a
// second on a busy machine: the loop runs 50 cycles, or as many as fit in 40
// seconds, and never fewer than 20.
TEST_F(CrashTest, KillsAtRandomMomentsLoseNoChangeOlderThanAQuarterSecond) {
  constexpr int kMostCycles = 50;
  constexpr int kFewestCycles = 20;
  constexpr qint64 kBudgetMs = 40000;
  constexpr qint64 kPromiseMs = 250;
  constexpr int kKeyDelayMs = 8;
  WriteSavedMatch();
  const quint32 seed = QRandomGenerator::global()->generate();
  QRandomGenerator random(seed);
  std::printf("[ seed     ] %u\n", seed);

  std::string before = "Home";
  int killedWhileTyping = 0;
  int newestWasOnDisk = 0;
  QElapsedTimer total;
  total.start();
  int cycle = 0;
  for (; cycle < kMostCycles && (cycle < kFewestCycles || total.elapsed() < kBudgetMs); ++cycle) {
    SCOPED_TRACE(cycle);
    const JournalRead left = ReadJournal(kJournalFileName);
    const bool asks = left.entry && JournalIsNewerThan(*left.entry, kMatchStateFileName);
    StartProgram();
    if (asks) AnswerPrompt({"Return"});
    const QString window = FocusWindow(QStringLiteral("^Kelvo & score$"));
    ASSERT_FALSE(window.isEmpty());
    Click(window, KelvoIds::kTeam1, "ctrl+a");
    ASSERT_TRUE(WaitForPanel([&](const PanelView& v) { return v.team1 == before; },
                             "the name the cycle begins with"));

    std::string text = "c" + std::to_string(cycle) + "-";
    while (text.size() < 30) text.push_back(static_cast<char>('a' + random.bounded(26)));
    QProcess typing;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display.Name());
    typing.setProcessEnvironment(env);
    const qint64 typingFrom = m_clock.elapsed();
    typing.start(QStringLiteral("xdotool"),
                 {"type", "--delay", QString::number(kKeyDelayMs), QString::fromStdString(text)});
    const qint64 killAfter =
        random.bounded(static_cast<int>(text.size()) * kKeyDelayMs + 2 * kPromiseMs);
    while (m_clock.elapsed() - typingFrom < killAfter) {
      Poll();
      QTest::qWait(2);
    }
    const qint64 killedAt = KillProgram();
    // Let xdotool finish into the void rather than kill it: killed between a
    // key's press and release, it would leave the key down in the X server,
    // and the next cycle's press of that key would not count.
    if (typing.state() != QProcess::NotRunning) {
      EXPECT_TRUE(typing.waitForFinished(kPatienceMs));
    }
    const std::vector<PanelView> views = RunViews();

    QFile saved(QString::fromLatin1(kMatchStateFileName));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.size(), static_cast<qint64>(kMatchStateSize));
    const JournalRead read = ReadJournal(kJournalFileName);
    ASSERT_TRUE(read.entry.has_value()) << "journal: " << JournalFaultName(read.fault);
    MatchState journaled;
    read.entry->CopyStateTo(journaled);
    const std::string onDisk(TeamName(journaled.team1));
    const int onDiskTyped = TypedSoFar(onDisk, before, text);
    ASSERT_GE(onDiskTyped, 0) << "the journal holds \"" << onDisk << "\", typed \"" << text << "\"";

    int sentBeforeDeadline = 0;
    int sentLast = 0;
    for (const PanelView& v : views) {
      const int typed = TypedSoFar(v.team1, before, text);
      ASSERT_GE(typed, 0) << "the panel showed \"" << v.team1 << "\"";
      if (v.readAt <= killedAt - kPromiseMs)
        sentBeforeDeadline = std::max(sentBeforeDeadline, typed);
      sentLast = std::max(sentLast, typed);
    }
    EXPECT_GE(onDiskTyped, sentBeforeDeadline)
        << "the journal holds \"" << onDisk << "\", but the panel had \""
        << text.substr(0, static_cast<std::size_t>(sentBeforeDeadline)) << "\" " << kPromiseMs
        << " ms before the kill";
    if (onDiskTyped > 0 && onDiskTyped < static_cast<int>(text.size())) ++killedWhileTyping;
    if (onDiskTyped >= sentLast) ++newestWasOnDisk;
    before = onDisk;
    // One failed cycle says it all; the next would start from a doubtful state.
    ASSERT_FALSE(HasFailure());
  }
  std::printf(
      "[ measured ] %d kills in %.1f s; %d in the middle of a name; in %d the journal held all "
      "the panel had seen\n",
      cycle, total.elapsed() / 1000.0, killedWhileTyping, newestWasOnDisk);
}

}  // namespace
