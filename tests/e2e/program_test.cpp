#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "journal/journal_record.h"
#include "match/match_file.h"
#include "match/match_state.h"
#include "panel/panel_config.h"
#include "tests/e2e/program_files.h"
#include "tests/support/test_panel_server.h"

namespace {

constexpr std::size_t kPacket = TestPanelServer::kPacketSize;

// A copy of a field of a packed record: the test macros bind references,
// which a packed field cannot take.
template <typename T>
T Value(T field) {
  return field;
}

// The program's files are fixed names in the working directory; the test
// writes them into a temporary folder with the records' own save functions.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_folder.isValid());
    ASSERT_TRUE(m_panel.Listen());
    m_previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_folder.path()));
  }
  void TearDown() override {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
    QDir::setCurrent(m_previous);
  }

  void WritePanelConfig() { ASSERT_TRUE(SaveOnePanelConfig(m_panel.Port())); }

  void WriteMatchState() {
    MatchState state{};
    state.runFlag = 1;  // saved while running: comes back stopped
    SetTeamName(state.team1, "Home");
    SetTeamName(state.team2, "Away");
    state.score1 = 3;
    state.score2 = 2;
    state.timeFormat = 1;
    state.elapsedSeconds = 754;
    ASSERT_TRUE(SaveMatchState(state));
  }

  void StartProgram() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(m_folder.path());
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(QStringLiteral(KELVO_PROGRAM_PATH), {});
    ASSERT_TRUE(m_process.waitForStarted(10000)) << KELVO_PROGRAM_PATH;
  }

  std::size_t PacketsReceived() {
    m_panel.ReadAvailable();
    return m_panel.AcceptedCount() > 0 ? m_panel.Received(0).size() / kPacket : 0;
  }

  // Packets on every connection so far, for runs that each connect anew.
  std::size_t PacketsOnAllConnections() {
    m_panel.ReadAvailable();
    std::size_t total = 0;
    for (int i = 0; i < m_panel.AcceptedCount(); ++i) total += m_panel.Received(i).size() / kPacket;
    return total;
  }

  QTemporaryDir m_folder;
  QString m_previous;
  TestPanelServer m_panel;
  QProcess m_process;
};

// The program started in a folder with both files feeds the panel from its
// match state about five times a second, and SIGTERM ends it promptly with
// the match state saved whole.
TEST_F(ProgramTest, FeedsThePanelAndSavesOnSigterm) {
  WritePanelConfig();
  WriteMatchState();
  StartProgram();

  ASSERT_TRUE(QTest::qWaitFor([&] { return PacketsReceived() >= 1; }, 20000))
      << "no packet reached the panel";
  QElapsedTimer sincePacket;
  sincePacket.start();
  const std::size_t first = PacketsReceived();
  ASSERT_TRUE(QTest::qWaitFor([&] { return PacketsReceived() >= first + 10; }, 20000));
  const std::size_t counted = PacketsReceived() - first;
  const qint64 elapsed = sincePacket.elapsed();
  // Ten packets at a 200 ms tick need close to two seconds; they never come
  // faster than the tick, however slow the machine.
  EXPECT_GE(elapsed, static_cast<qint64>(counted - 2) * 200 - 100)
      << counted << " packets in " << elapsed << " ms";
  std::printf("[ measured ] %zu packets in %lld ms (%.1f per second)\n", counted,
              static_cast<long long>(elapsed), counted * 1000.0 / elapsed);

  const std::vector<unsigned char>& bytes = m_panel.Received(0);
  ASSERT_EQ(bytes.size() % kPacket, 0u) << "torn packet";
  for (std::size_t at = 0; at + kPacket <= bytes.size(); at += kPacket) {
    uint32_t kind;
    std::memcpy(&kind, &bytes[at], 4);
    ASSERT_EQ(kind, 1u) << "packet at " << at;
    MatchState sent;
    std::memcpy(static_cast<void*>(&sent), &bytes[at + 4], sizeof sent);
    EXPECT_EQ(Value(sent.runFlag), 0);
    EXPECT_EQ(TeamName(sent.team1), "Home");
    EXPECT_EQ(TeamName(sent.team2), "Away");
    EXPECT_EQ(Value(sent.score1), 3);
    EXPECT_EQ(Value(sent.score2), 2);
    EXPECT_EQ(Value(sent.timeFormat), 1);
    EXPECT_EQ(Value(sent.elapsedSeconds), 754);
  }

  QFile::remove(QString::fromLatin1(kMatchStateFileName));
  QElapsedTimer untilEnd;
  untilEnd.start();
  ASSERT_EQ(::kill(static_cast<pid_t>(m_process.processId()), SIGTERM), 0);
  ASSERT_TRUE(m_process.waitForFinished(10000)) << "still running after SIGTERM";
  std::printf("[ measured ] ended %lld ms after SIGTERM\n",
              static_cast<long long>(untilEnd.elapsed()));
  EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(m_process.exitCode(), 0);

  QFile saved(QString::fromLatin1(kMatchStateFileName));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << "SIGTERM left no match state";
  const QByteArray image = saved.readAll();
  ASSERT_EQ(image.size(), static_cast<qsizetype>(kMatchStateSize));
  MatchState reread;
  std::memcpy(static_cast<void*>(&reread), image.constData(), sizeof reread);
  EXPECT_EQ(TeamName(reread.team1), "Home");
  EXPECT_EQ(Value(reread.score1), 3);
  EXPECT_EQ(Value(reread.elapsedSeconds), 754);
  // At the end the match state is saved and the journal is gone: the folder
  // holds the two files, the event log and the folder's lock file.
  QStringList files = QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden);
  files.sort();
  EXPECT_EQ(files, (QStringList{"KelvoSC.cfg", "KelvoTCP.cfg", "kelvo.lock", "kelvo.log"}));
}

// Without a match state file the program starts from zeros and ends on
// SIGINT, SIGHUP (its terminal closed) and SIGQUIT as on SIGTERM: it leaves a
// whole match state and does not rewrite the panel configuration.
TEST_F(ProgramTest, StartsWithoutMatchStateAndEndsOnOtherSignals) {
  WritePanelConfig();
  QFile config(QString::fromLatin1(kPanelConfigFileName));
  ASSERT_TRUE(config.open(QIODevice::ReadOnly));
  const QByteArray configBefore = config.readAll();
  config.close();

  for (int signalNumber : {SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signalNumber);
    QFile::remove(QString::fromLatin1(kMatchStateFileName));
    const std::size_t packetsBefore = PacketsOnAllConnections();
    StartProgram();
    // The first packet shows the program is up with its handlers in place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return PacketsOnAllConnections() > packetsBefore; }, 20000));
    ASSERT_EQ(::kill(static_cast<pid_t>(m_process.processId()), signalNumber), 0);
    ASSERT_TRUE(m_process.waitForFinished(10000));
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0);

    QFile saved(QString::fromLatin1(kMatchStateFileName));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray(kMatchStateSize, '\0'));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_EQ(config.readAll(), configBefore);
    config.close();
  }
}

// Temporary files that saves cut short by a crash left beside the two files
// are gone once the program has started; other files stay.
TEST_F(ProgramTest, StartRemovesTemporariesLeftByACrash) {
  WritePanelConfig();
  const QDir folder(m_folder.path());
  for (const char* name :
       {".KelvoSC.cfg.tmp-Ab12Cd", ".KelvoTCP.cfg.tmp-xY34zW", "KelvoSC.cfg.keep"}) {
    QFile file(folder.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("partial");
  }
  StartProgram();

  ASSERT_TRUE(QTest::qWaitFor([&] { return PacketsReceived() >= 1; }, 20000));
  const QStringList files = folder.entryList(QDir::Files | QDir::Hidden);
  EXPECT_TRUE(files.contains(QStringLiteral("KelvoSC.cfg.keep"))) << files.join(' ').toStdString();
  EXPECT_TRUE(files.filter(QStringLiteral(".cfg.tmp-")).isEmpty()) << files.join(' ').toStdString();
  ASSERT_EQ(::kill(static_cast<pid_t>(m_process.processId()), SIGTERM), 0);
  ASSERT_TRUE(m_process.waitForFinished(10000));
}

// A program killed outright leaves a whole journal holding the match as it
// stood, and while a program runs, a second one in the same folder refuses to
// start rather than fight over the files and the panels (and ends on a
// termination signal while it says so).
TEST_F(ProgramTest, KilledProgramLeavesItsJournalAndASecondIsRefused) {
  WritePanelConfig();
  WriteMatchState();
  StartProgram();
  ASSERT_TRUE(QTest::qWaitFor([&] { return PacketsReceived() >= 1; }, 20000));

  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  second.setProcessEnvironment(env);
  second.setWorkingDirectory(m_folder.path());
  second.start(QStringLiteral(KELVO_PROGRAM_PATH), {});
  ASSERT_TRUE(second.waitForStarted(10000));
  QByteArray complaint;
  // It tells the terminal, then waits on a box for the operator.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        complaint += second.readAllStandardError();
        return complaint.contains("another Kelvo is running in this folder");
      },
      20000))
      << complaint.toStdString();
  // A termination signal ends it at once rather than leaving it waiting on its
  // box for an operator who is not there.
  ASSERT_EQ(::kill(static_cast<pid_t>(second.processId()), SIGTERM), 0);
  EXPECT_TRUE(second.waitForFinished(20000)) << "the refused program waits after SIGTERM";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 1);
  if (second.state() != QProcess::NotRunning) {
    second.kill();
    second.waitForFinished(5000);
  }

  ASSERT_EQ(::kill(static_cast<pid_t>(m_process.processId()), SIGKILL), 0);
  ASSERT_TRUE(m_process.waitForFinished(10000));
  const JournalRead read =
      ReadJournal(QDir(m_folder.path()).filePath(kJournalFileName).toStdString());
  ASSERT_TRUE(read.entry.has_value()) << JournalFaultName(read.fault);
  MatchState state{};
  read.entry->CopyStateTo(state);
  EXPECT_EQ(TeamName(state.team1), "Home");
  EXPECT_EQ(Value(state.score1), 3);
}

}  // namespace
