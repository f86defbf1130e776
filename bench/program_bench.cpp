// The real program measured from outside: `kelvo` runs offscreen in a
// temporary folder and feeds loopback panels that time-stamp every packet.
//
//   program_bench --kelvo PATH --out DIR [--steady SECONDS] [--busy SECONDS] [--starts N]
//
// Steady: sixteen panels connected, the clock stopped: the gaps between packets
// at the panels, the program's processor time and memory.
// Busy: the same while two threads of this process spin, so both cores are taken.
// Starts: the time from the process start to the first packet at a panel, each
// start in a fresh folder.
//
// Prints "name value" lines for scripts/bench and writes the samples as data
// files into DIR for the plots.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "match/match_file.h"
#include "match/match_state.h"
#include "panel/panel_config.h"
#include "tests/support/loopback_panels.h"

namespace {

using Clock = LoopbackPanels::Clock;
using namespace std::chrono_literals;

// The number of loopback panels the steady runs feed: every slot of every configured entry, which
// is the sixteen that the failure message below refers to.
constexpr int kPanels = kPanelCount * kSlotsPerPanel;
// Time for the sixteen connections and the first packets before a measurement.
constexpr auto kSettle = 3s;
// The gap expected between two packets at a panel while the clock is stopped; jitter is each gap's
// distance from it, so a gap of 215 ms counts as 15 ms.
constexpr double kTickMs = 200.0;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Nearest rank with rounding: for ten values, share 0.99 gives 0.99*9+0.5 = 9.41, so index 9, the
// largest; share 0.5 gives index 5, the upper of the two middle values. An empty set gives 0, and
// the min keeps a share above 1 inside the vector.
double Quantile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// Polls done() once a millisecond; done() is looked at before the deadline on each round, so a
// condition that turns true at the last moment still counts as success.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const Clock::time_point end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// One run of the program in a folder of its own, with `count` healthy panels.
class ProgramRun {
 public:
  // Nothing happens until Start; the destructor ends the process and the panels even if Start
  // failed halfway.
  ProgramRun(const QString& kelvo, int count) : m_kelvo(kelvo), m_count(count) {}
  ~ProgramRun() { End(); }

  // Fills entries in order, each with as many panel ports as remain: a count of 1 gives entry 0
  // with a single port. A panel that cannot be added makes the whole start fail.
  bool Start() {
    if (!m_folder.isValid()) return false;
    PanelConfig config{};
    for (int p = 0; p < kPanelCount && p * kSlotsPerPanel < m_count; ++p) {
      PanelEntry& entry = config.entries[p];
      entry.enable = 1;
      std::strcpy(entry.address, "127.0.0.1");
      std::string ports;
      for (int s = 0; s < kSlotsPerPanel && p * kSlotsPerPanel + s < m_count; ++s) {
        const int panel = m_panels.Add(PanelKind::Healthy);
        if (panel < 0) return false;
        if (!ports.empty()) ports += ',';
        ports += std::to_string(m_panels.Port(panel));
      }
      std::snprintf(entry.ports, sizeof entry.ports, "%s", ports.c_str());
    }
    // The config and the match state are saved with the current folder switched to the run's
    // folder, and the folder is switched back before returning. The switch is process-wide, so
    // this must not overlap other file work.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(m_folder.path());
    const bool saved = SavePanelConfig(config);
    MatchState state{};
    SetTeamName(state.team1, "Home");
    SetTeamName(state.team2, "Away");
    const bool savedState = SaveMatchState(state);
    QDir::setCurrent(previous);
    if (!saved || !savedState) return false;
    // The panels listen before the program starts, so its first connection attempts find them.
    m_panels.Start();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(m_folder.path());
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    // Taken just before start(), so the start time includes creating the process.
    m_started = Clock::now();
    m_process.start(m_kelvo, {});
    return m_process.waitForStarted(10000);
  }

  // SIGTERM first lets the program shut down on its own; it is killed only if it is still running
  // after ten seconds. The panels stop after the process is gone.
  void End() {
    if (m_process.state() != QProcess::NotRunning) {
      ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
      if (!m_process.waitForFinished(10000)) m_process.kill();
      m_process.waitForFinished(5000);
    }
    m_panels.Stop();
  }

  pid_t Pid() const { return static_cast<pid_t>(m_process.processId()); }
  Clock::time_point Started() const { return m_started; }
  LoopbackPanels& Panels() { return m_panels; }
  // True when each panel has had at least one packet on its newest connection.
  bool AllFed() const {
    for (int p = 0; p < m_panels.Count(); ++p) {
      if (m_panels.PacketsOnNewest(p) == 0) return false;
    }
    return true;
  }

 private:
  QString m_kelvo;
  int m_count;
  QTemporaryDir m_folder;
  LoopbackPanels m_panels;
  QProcess m_process;
  Clock::time_point m_started;
};

// Gaps between packets in [from, to) on every panel, in ms.
std::vector<double> Gaps(LoopbackPanels& panels, Clock::time_point from, Clock::time_point to,
                         std::size_t& packets) {
  // Reads only the newest connection of each panel. A gap counts only when both packets fall in
  // the window: with times 100, 300 and 500 and from = 200, the packet at 300 is counted but gives
  // no gap, and 500 gives a gap of 200.
  std::vector<double> gaps;
  packets = 0;
  for (int p = 0; p < panels.Count(); ++p) {
    panels.Visit(p, [&](const LoopbackPanels::Panel& panel) {
      const auto& times = panel.connections.back().packetTimes;
      for (std::size_t i = 0; i < times.size(); ++i) {
        if (times[i] < from || times[i] >= to) continue;
        ++packets;
        if (i > 0 && times[i - 1] >= from) gaps.push_back(Ms(times[i] - times[i - 1]));
      }
    });
  }
  return gaps;
}

bool RunSteady(const QString& kelvo, int seconds, bool busy, const std::string& out) {
  const char* name = busy ? "P3busy" : "P3";
  ProgramRun run(kelvo, kPanels);
  if (!run.Start() || !WaitFor([&] { return run.AllFed(); }, 20s)) {
    std::fprintf(stderr, "program_bench: the sixteen panels were not all fed\n");
    return false;
  }
  // Read by both spinner threads; clearing it after the measurement lets them be joined.
  std::atomic<bool> spinning{busy};
  std::vector<std::thread> spinners;
  if (busy) {
    for (int i = 0; i < 2; ++i) {
      spinners.emplace_back([&] {
        volatile uint64_t n = 0;
        while (spinning) n = n + 1;
      });
    }
  }
  // The waiting happens after the spinners start, so connection setup and the first packets stay
  // out of the measured window.
  std::this_thread::sleep_for(kSettle);
  const ProcessSample before = SampleProcess(run.Pid());
  const Clock::time_point from = Clock::now();
  long rssMax = 0;
  // The resident size is sampled once a second, and the largest sample is kept.
  for (int s = 0; s < seconds; ++s) {
    std::this_thread::sleep_for(1s);
    rssMax = std::max(rssMax, SampleProcess(run.Pid()).rssKb);
  }
  const Clock::time_point to = Clock::now();
  const ProcessSample after = SampleProcess(run.Pid());
  spinning = false;
  for (auto& t : spinners) t.join();

  std::size_t packets = 0;
  const std::vector<double> gaps = Gaps(run.Panels(), from, to, packets);
  std::vector<double> jitter;
  for (double g : gaps) jitter.push_back(std::fabs(g - kTickMs));
  const double wall = std::chrono::duration<double>(to - from).count();
  std::ofstream data(out + "/" + (busy ? "p3_busy_gaps_ms.dat" : "p3_gaps_ms.dat"));
  for (double g : gaps) data << g << '\n';
  // The rate is packets per second per panel: 4800 packets in 60 s over sixteen panels gives 5.
  std::printf("%s_rate %.3f\n%s_jitter_p99_ms %.3f\n%s_jitter_max_ms %.3f\n%s_gaps %zu\n", name,
              static_cast<double>(packets) / wall / kPanels, name, Quantile(jitter, 0.99), name,
              Quantile(jitter, 1.0), name, gaps.size());
  // The processor and memory figures come only from the run without spinners and are measured on
  // the program's process id.
  if (!busy) {
    std::printf("P4_cpu_percent %.3f\nP4_rss_kb %ld\nP4_seconds %.0f\n",
                100.0 * (after.cpuSeconds - before.cpuSeconds) / wall, rssMax, wall);
  }
  return true;
}

// Each start gets a ProgramRun of its own, so a fresh folder and one panel, which is destroyed at
// the end of each round.
bool RunStarts(const QString& kelvo, int starts, const std::string& out) {
  std::vector<double> times;
  for (int i = 0; i < starts; ++i) {
    ProgramRun run(kelvo, 1);
    if (!run.Start() || !WaitFor([&] { return run.AllFed(); }, 20s)) {
      std::fprintf(stderr, "program_bench: no packet after a start\n");
      return false;
    }
    Clock::time_point first;
    run.Panels().Visit(0, [&](const LoopbackPanels::Panel& panel) {
      // The first packet on the first connection, measured from the moment just before the process
      // was started.
      first = panel.connections.front().packetTimes.front();
    });
    times.push_back(Ms(first - run.Started()));
  }
  std::ofstream data(out + "/p6_start_ms.dat");
  for (double t : times) data << t << '\n';
  std::printf("P6_median_ms %.1f\nP6_worst_ms %.1f\nP6_starts %zu\n", Quantile(times, 0.5),
              Quantile(times, 1.0), times.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString kelvo;
  std::string out = ".";
  int steady = 60;
  int busy = 30;
  int starts = 10;
  // Options are read in pairs; an unknown option is skipped together with its value, and a lone
  // last argument is ignored. atoi turns a non-number into 0, which skips that phase.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    // Absolute: the program starts in a folder of its own.
    if (option == "--kelvo")
      kelvo = QFileInfo(QString::fromLocal8Bit(argv[i + 1])).absoluteFilePath();
    if (option == "--out") out = argv[i + 1];
    if (option == "--steady") steady = std::atoi(argv[i + 1]);
    if (option == "--busy") busy = std::atoi(argv[i + 1]);
    if (option == "--starts") starts = std::atoi(argv[i + 1]);
  }
  if (kelvo.isEmpty()) {
    std::fprintf(stderr,
                 "usage: program_bench --kelvo PATH --out DIR [--steady S] [--busy S] "
                 "[--starts N]\n");
    // 2 marks a usage error, apart from the 1 for a phase that failed.
    return 2;
  }
  bool ok = true;
  // Each phase is called before ok is checked, so a failed phase does not stop the ones after it;
  // they run in the order starts, steady, busy.
  if (starts > 0) ok = RunStarts(kelvo, starts, out) && ok;
  if (steady > 0) ok = RunSteady(kelvo, steady, false, out) && ok;
  if (busy > 0) ok = RunSteady(kelvo, busy, true, out) && ok;
  return ok ? 0 : 1;
}
