// The fault run: the real program feeds panels that fail in every way a venue's
// panels do, all at once, for about a minute, and the healthy ones must not
// notice.
//
// Layout: KelvoTCP.cfg holds four panels with up to four ports each, so one
// program feeds sixteen connections, and one process carries every kind at
// once:
//   panel 1: refusing, closing at once, resetting, never reading
//   panel 2: flapping, healthy, healthy, healthy
//   panels 3 and 4: healthy, four ports each
// Eleven healthy connections against five faulty ones. The panels live in this
// process on a thread of their own (LoopbackPanels) and time-stamp every packet.
//
// KELVO_FAULT_RUN_SECONDS lengthens the run (scripts/bench does); the figures
// are printed as "[ measured ]" lines for it. The bounds asserted here are
// generous: the run must pass on a busy two-core machine under the sanitizers.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "match/match_file.h"
#include "match/match_state.h"
#include "panel/panel_config.h"
#include "tests/support/loopback_panels.h"

namespace {

using namespace std::chrono_literals;
using Clock = LoopbackPanels::Clock;

constexpr int kDefaultRunSeconds = 60;
// Sampling of the program's memory and open files.
constexpr auto kSampleEvery = 1s;
// The healthy panels' packet rate over the run: 5 a second is the program's
// tick; the bound leaves room for a starved sanitizer build.
constexpr double kLeastHealthyRate = 4.0;
// Growth allowed from the first half of the run to the second.
constexpr long kRssSlackKb = 8 * 1024;
constexpr int kOpenFilesSlack = 2;
// A flapping panel must be fed again well within this after it listens again
// (the program's own bound is about a second).
constexpr auto kRecoveryBound = 5s;

int RunSeconds() {
  const char* text = std::getenv("KELVO_FAULT_RUN_SECONDS");
  const int seconds = text != nullptr ? std::atoi(text) : 0;
  return seconds > 0 ? seconds : kDefaultRunSeconds;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct PortRow {
  std::array<PanelKind, kSlotsPerPanel> kinds;
};
constexpr std::array<PortRow, kPanelCount> kLayout{{
    {{PanelKind::Refusing, PanelKind::ClosingAtOnce, PanelKind::Resetting,
      PanelKind::NeverReading}},
    {{PanelKind::Flapping, PanelKind::Healthy, PanelKind::Healthy, PanelKind::Healthy}},
    {{PanelKind::Healthy, PanelKind::Healthy, PanelKind::Healthy, PanelKind::Healthy}},
    {{PanelKind::Healthy, PanelKind::Healthy, PanelKind::Healthy, PanelKind::Healthy}},
}};

class FaultRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_folder.isValid());
    m_previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_folder.path()));
  }
  void TearDown() override {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
    m_panels.Stop();
    QDir::setCurrent(m_previous);
  }

  void WriteFiles() {
    PanelConfig config{};
    for (int p = 0; p < kPanelCount; ++p) {
      PanelEntry& entry = config.entries[p];
      entry.enable = 1;
      std::strcpy(entry.address, "127.0.0.1");
      std::string ports;
      for (PanelKind kind : kLayout[static_cast<std::size_t>(p)].kinds) {
        const int panel = m_panels.Add(kind);
        ASSERT_GE(panel, 0) << "no free port on 127.0.0.1";
        if (!ports.empty()) ports += ',';
        ports += std::to_string(m_panels.Port(panel));
      }
      std::snprintf(entry.ports, sizeof entry.ports, "%s", ports.c_str());
    }
    ASSERT_TRUE(SavePanelConfig(config));
    MatchState state{};
    SetTeamName(state.team1, "Home");
    SetTeamName(state.team2, "Away");
    state.score1 = 3;
    ASSERT_TRUE(SaveMatchState(state));
  }

  void StartProgram() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KELVO_LOOP_PROBE", ProbePath());
    // Under AddressSanitizer freed memory waits in a quarantine (256 MB by
    // default) before it is reused, so a program that allocates and frees per
    // tick grows for minutes without holding anything. Without the quarantine
    // the resident size shows what the program really keeps.
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + QStringLiteral(":")) +
                                   QStringLiteral("quarantine_size_mb=0"));
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(m_folder.path());
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(QStringLiteral(KELVO_PROGRAM_PATH), {});
    ASSERT_TRUE(m_process.waitForStarted(10000)) << KELVO_PROGRAM_PATH;
  }

  QString ProbePath() const { return QDir(m_folder.path()).filePath("loop-probe.txt"); }

  QTemporaryDir m_folder;
  QString m_previous;
  LoopbackPanels m_panels;
  QProcess m_process;
};

// Healthy panels keep their five packets a second beside panels that refuse,
// close at once, reset, never read and flap; no connection ever carries a torn
// packet, to the end of every stream; the program's memory and open files stay
// flat; and the flapping panel is fed again after every return.
TEST_F(FaultRunTest, HealthyPanelsKeepTheirPacketsWhileOthersFail) {
  WriteFiles();
  if (HasFatalFailure()) return;
  m_panels.Start();
  StartProgram();
  const auto pid = static_cast<pid_t>(m_process.processId());

  const int seconds = RunSeconds();
  const Clock::time_point start = Clock::now();
  std::vector<ProcessSample> samples;
  while (Clock::now() - start < std::chrono::seconds(seconds)) {
    QTest::qWait(static_cast<int>(std::chrono::milliseconds(kSampleEvery).count()));
    ASSERT_EQ(m_process.state(), QProcess::Running) << "the program ended during the run";
    samples.push_back(SampleProcess(pid));
  }
  const Clock::time_point runEnd = Clock::now();

  // The end: the stalled panel drains what waits for it, the flapping one comes
  // back for good, and the program ends in order, closing every stream.
  m_panels.ReadEverything();
  m_panels.StopFlapping();
  QTest::qWait(2000);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(m_process.waitForFinished(20000)) << "still running after SIGTERM";
  EXPECT_EQ(m_process.exitCode(), 0);
  QTest::qWait(500);
  m_panels.Stop();

  const double runSeconds = std::chrono::duration<double>(runEnd - start).count();
  double leastRate = 1e9;
  std::size_t healthyBytes = 0;
  std::vector<Clock::duration> recoveries;
  std::size_t stalledBytes = 0;
  std::size_t stalledConnections = 0;
  for (int panel = 0; panel < m_panels.Count(); ++panel) {
    m_panels.Visit(panel, [&](const LoopbackPanels::Panel& record) {
      SCOPED_TRACE(testing::Message()
                   << "panel port " << record.port << " kind " << static_cast<int>(record.kind));
      for (const LoopbackPanels::Connection& connection : record.connections) {
        EXPECT_TRUE(IsWholePacketStream(connection.bytes))
            << connection.bytes.size() << " bytes, ending " << connection.ending;
      }
      switch (record.kind) {
        case PanelKind::Healthy: {
          // One connection for the whole run, ended in order by the program.
          ASSERT_EQ(record.connections.size(), 1u);
          const LoopbackPanels::Connection& only = record.connections.front();
          EXPECT_EQ(only.ending, 0);
          const auto during = std::count_if(only.packetTimes.begin(), only.packetTimes.end(),
                                            [&](Clock::time_point t) { return t <= runEnd; });
          ASSERT_FALSE(only.packetTimes.empty());
          const double fed =
              std::chrono::duration<double>(runEnd - only.packetTimes.front()).count();
          leastRate = std::min(leastRate, static_cast<double>(during) / fed);
          healthyBytes = std::max(healthyBytes, only.bytes.size());
          break;
        }
        case PanelKind::Flapping:
          recoveries = record.recoveries;
          break;
        case PanelKind::NeverReading:
          for (const auto& connection : record.connections) stalledBytes += connection.bytes.size();
          stalledConnections = record.connections.size();
          break;
        case PanelKind::Refusing:
          EXPECT_TRUE(record.connections.empty());
          break;
        case PanelKind::ClosingAtOnce:
        case PanelKind::Resetting:
          EXPECT_GE(record.connections.size(), 2u) << "the program did not come back";
          break;
      }
    });
  }

  std::printf("[ measured ] fault run %.0f s: healthy panels at least %.2f packets/s\n", runSeconds,
              leastRate);
  EXPECT_GE(leastRate, kLeastHealthyRate);
  // The stalled panel gets what the kernel's buffers held and what the program
  // found room for; whatever it skipped is gone whole. How much the buffers
  // take depends on the kernel (it grows the program's send buffer), so the
  // figure is reported, not bounded; the streams' wholeness is checked above.
  std::printf("[ measured ] never-reading panel: %zu bytes on %zu connections, a healthy one %zu\n",
              stalledBytes, stalledConnections, healthyBytes);

  std::sort(recoveries.begin(), recoveries.end());
  ASSERT_GE(recoveries.size(), 3u) << "the flapping panel was hardly ever fed again";
  std::printf("[ measured ] flapping panel: %zu returns, median %.0f ms, worst %.0f ms\n",
              recoveries.size(), Ms(recoveries[recoveries.size() / 2]), Ms(recoveries.back()));
  EXPECT_LE(recoveries.back(), kRecoveryBound);

  // Memory and open files: the second half of the run against the first.
  ASSERT_GE(samples.size(), 4u);
  const std::size_t half = samples.size() / 2;
  long firstRss = 0, secondRss = 0;
  int firstFiles = 0, secondFiles = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    long& rss = i < half ? firstRss : secondRss;
    int& files = i < half ? firstFiles : secondFiles;
    rss = std::max(rss, samples[i].rssKb);
    files = std::max(files, samples[i].openFiles);
  }
  std::printf("[ measured ] RSS %ld kB -> %ld kB (%+.1f kB/min), open files %d -> %d\n", firstRss,
              secondRss,
              static_cast<double>(samples.back().rssKb - samples[half].rssKb) * 60.0 /
                  static_cast<double>(samples.size() - half),
              firstFiles, secondFiles);
  EXPECT_LE(secondRss, firstRss + kRssSlackKb);
  EXPECT_LE(secondFiles, firstFiles + kOpenFilesSlack);

  // The program's event-loop probe, written as it ended.
  QFile probe(ProbePath());
  ASSERT_TRUE(probe.open(QIODevice::ReadOnly)) << "the loop probe wrote no report";
  std::printf("[ measured ] loop probe: %s\n",
              probe.readAll().replace('\n', "; ").toStdString().c_str());
}

}  // namespace
