// The operator's commands and edits measured through the real main window with
// sixteen loopback panels (four panels with four ports each, the most
// KelvoTCP.cfg can name), in one process: the dialog, its link and its timers
// are the program's own, the panels run on a thread of their own and
// time-stamp the read that completes each packet.
//
//   dialog_bench --out DIR [--clicks N] [--soak SECONDS]
//
// Clicks: a Start click delivered to the window's Start button (a mouse press
// and release, handled as the window system's would be) to the last byte of
// its packets at each panel; then Pause. The periodic send is stopped for
// this part, so the only packets are the command's own.
// Soak: with the periodic send running, a team name or a score is typed into
// its field every second, and the time to the first packet at each panel that
// shows it is noted; the process's memory (less what the panels have recorded,
// which stays in this process) and open files are sampled.
//
// Prints "name value" lines for scripts/bench and writes the samples as data
// files into DIR for the plots.
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/dialog_resources.h"
#include "app/kelvo_dlg.h"
#include "app/kelvo_records.h"
#include "app/tick_schedule.h"
#include "match/match_clock.h"
#include "panel/panel_config.h"
#include "tests/support/loopback_panels.h"

namespace {

using Clock = LoopbackPanels::Clock;
using namespace std::chrono_literals;

constexpr int kPanels = kPanelCount * kSlotsPerPanel;
// Offsets in the packet: the kind word, then the match state.
constexpr std::size_t kTeamAt[2] = {4 + offsetof(MatchState, team1),
                                    4 + offsetof(MatchState, team2)};
constexpr std::size_t kScoreAt[2] = {4 + offsetof(MatchState, score1),
                                     4 + offsetof(MatchState, score2)};

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Quantile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// Runs the event loop until done() holds; false after the limit.
template <typename Done>
bool RunUntil(Done done, std::chrono::milliseconds limit) {
  const Clock::time_point end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    std::this_thread::sleep_for(100us);
  }
  return true;
}

class Harness {
 public:
  bool Open() {
    if (!m_folder.isValid() || !QDir::setCurrent(m_folder.path())) return false;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder.path());
    PanelConfig config{};
    for (int p = 0; p < kPanelCount; ++p) {
      PanelEntry& entry = config.entries[p];
      entry.enable = 1;
      std::strcpy(entry.address, "127.0.0.1");
      std::string ports;
      for (int s = 0; s < kSlotsPerPanel; ++s) {
        const int panel = m_panels.Add(PanelKind::Healthy);
        if (panel < 0) return false;
        if (!ports.empty()) ports += ',';
        ports += std::to_string(m_panels.Port(panel));
      }
      std::snprintf(entry.ports, sizeof entry.ports, "%s", ports.c_str());
    }
    if (!SavePanelConfig(config)) return false;
    m_panels.Start();
    m_records = std::make_unique<KelvoRecords>(m_clock);
    m_dialog = std::make_unique<CKelvoDlg>(*m_records);
    if (!m_dialog->Create()) return false;
    m_dialog->show();
    return RunUntil([&] { return m_records->link.ComputeLinkLevel() == LinkLevel::Full; }, 10s);
  }

  void Close() {
    m_dialog.reset();
    m_records.reset();
    m_panels.Stop();
  }

  std::vector<std::size_t> PacketCounts() const {
    std::vector<std::size_t> counts;
    for (int p = 0; p < kPanels; ++p) counts.push_back(m_panels.PacketsOnNewest(p));
    return counts;
  }

  // One click: over the panels, the latest arrival of the command's first
  // packet and of its last one.
  bool Click(int button, std::size_t packets, std::vector<double>& firsts,
             std::vector<double>& latencies) {
    const std::vector<std::size_t> before = PacketCounts();
    auto* widget = m_dialog->ControlAs<QPushButton>(button);
    const Clock::time_point clicked = Clock::now();
    QTest::mouseClick(widget, Qt::LeftButton);
    if (!RunUntil(
            [&] {
              for (int p = 0; p < kPanels; ++p) {
                if (m_panels.PacketsOnNewest(p) < before[p] + packets) return false;
              }
              return true;
            },
            5s)) {
      return false;
    }
    Clock::duration first{};
    Clock::duration last{};
    for (int p = 0; p < kPanels; ++p) {
      m_panels.Visit(p, [&](const LoopbackPanels::Panel& panel) {
        const auto& times = panel.connections.back().packetTimes;
        first = std::max(first, times[before[p]] - clicked);
        last = std::max(last, times[before[p] + packets - 1] - clicked);
      });
    }
    firsts.push_back(Us(first));
    latencies.push_back(Us(last));
    return true;
  }

  // Types text into a field as the operator does: select all, then the keys.
  void Type(int id, const QString& text) {
    auto* field = m_dialog->ControlAs<QLineEdit>(id);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
  }

  // The first packet on each panel at or after `from` (a packet index per
  // panel) that satisfies shows(); its arrival minus `edited`. False while one
  // has not arrived.
  template <typename Shows>
  bool EditArrived(const std::vector<std::size_t>& from, Clock::time_point edited, Shows shows,
                   std::vector<double>& latencies) {
    std::vector<double> found;
    for (int p = 0; p < kPanels; ++p) {
      bool seen = false;
      m_panels.Visit(p, [&](const LoopbackPanels::Panel& panel) {
        const LoopbackPanels::Connection& c = panel.connections.back();
        for (std::size_t i = from[p]; i < c.packetTimes.size(); ++i) {
          if (shows(&c.bytes[i * LoopbackPanels::kPacketSize])) {
            found.push_back(Us(c.packetTimes[i] - edited));
            seen = true;
            return;
          }
        }
      });
      if (!seen) return false;
    }
    latencies.insert(latencies.end(), found.begin(), found.end());
    return true;
  }

  CKelvoDlg& Dialog() { return *m_dialog; }
  std::size_t RecordedBytes() const {
    return m_panels.TotalPackets() * LoopbackPanels::kPacketSize;
  }

 private:
  QTemporaryDir m_folder;
  SystemClock m_clock;
  LoopbackPanels m_panels;
  std::unique_ptr<KelvoRecords> m_records;
  std::unique_ptr<CKelvoDlg> m_dialog;
};

void WriteColumn(const std::string& path, const std::vector<double>& values) {
  std::ofstream out(path);
  for (double v : values) out << v << '\n';
}

bool RunClicks(Harness& harness, int clicks, const std::string& out) {
  harness.Dialog().KillTimer(kDisplayTimerId);
  std::vector<double> starts;
  std::vector<double> firsts;
  std::vector<double> pauses;
  std::vector<double> unused;
  for (int i = 0; i < clicks; ++i) {
    if (!harness.Click(KelvoIds::kStart, 2, firsts, starts) ||
        !harness.Click(KelvoIds::kPause, 1, unused, pauses)) {
      std::fprintf(stderr, "dialog_bench: a click did not reach every panel\n");
      return false;
    }
  }
  harness.Dialog().SetTimer(kDisplayTimerId, kDisplayTimerMs);
  WriteColumn(out + "/p1_click_us.dat", starts);
  WriteColumn(out + "/p1_first_us.dat", firsts);
  std::printf(
      "P1_median_us %.1f\nP1_p99_us %.1f\nP1_max_us %.1f\nP1_clicks %zu\n"
      "P1_first_median_us %.1f\nP1_first_p99_us %.1f\nP1_pause_median_us %.1f\n",
      Quantile(starts, 0.5), Quantile(starts, 0.99), Quantile(starts, 1.0), starts.size(),
      Quantile(firsts, 0.5), Quantile(firsts, 0.99), Quantile(pauses, 0.5));
  return true;
}

bool RunSoak(Harness& harness, int seconds, const std::string& out) {
  std::vector<double> latencies;
  std::ofstream memory(out + "/p2_memory.dat");
  const pid_t self = getpid();
  const Clock::time_point start = Clock::now();
  std::vector<ProcessSample> samples;
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> phase(0, kDisplayTimerMs - 1);
  for (int second = 0; second < seconds; ++second) {
    // Names and scores by turns: team 1, team 2, score 1, score 2.
    const std::vector<std::size_t> from = harness.PacketCounts();
    const Clock::time_point edited = Clock::now();
    const int which = second % 4;
    const std::string name = "Edit " + std::to_string(second);
    const int score = second % 1000;
    switch (which) {
      case 0:
        harness.Type(KelvoIds::kTeam1, QString::fromStdString(name));
        break;
      case 1:
        harness.Type(KelvoIds::kTeam2, QString::fromStdString(name));
        break;
      default:
        harness.Type(which == 2 ? KelvoIds::kScore1 : KelvoIds::kScore2, QString::number(score));
        break;
    }
    auto shows = [&](const unsigned char* packet) {
      if (which < 2) {
        return std::strncmp(reinterpret_cast<const char*>(packet + kTeamAt[which]), name.c_str(),
                            name.size() + 1) == 0;
      }
      int32_t value;
      std::memcpy(&value, packet + kScoreAt[which - 2], sizeof value);
      return value == score;
    };
    if (!RunUntil([&] { return harness.EditArrived(from, edited, shows, latencies); }, 5s)) {
      std::fprintf(stderr, "dialog_bench: edit %d did not reach every panel\n", second);
      return false;
    }
    // The next edit falls at a random point of the 200 ms tick, as an
    // operator's would; a whole second later would always hit the same point.
    const Clock::time_point next =
        start + std::chrono::seconds(second + 1) + std::chrono::milliseconds(phase(random));
    RunUntil([&] { return Clock::now() >= next; }, 2s);
    ProcessSample sample = SampleProcess(self);
    // The panels keep every byte they read, in this process; that record is
    // theirs, not the window's.
    sample.rssKb -= static_cast<long>(harness.RecordedBytes() / 1024);
    samples.push_back(sample);
    memory << second + 1 << ' ' << sample.rssKb << ' ' << sample.openFiles << '\n';
  }
  WriteColumn(out + "/p2_edit_us.dat", latencies);
  // The slope of memory over the second half, per minute.
  const std::size_t half = samples.size() / 2;
  const double minutes = static_cast<double>(samples.size() - 1 - half) / 60.0;
  const double slope =
      minutes > 0 ? static_cast<double>(samples.back().rssKb - samples[half].rssKb) / minutes : 0;
  std::printf(
      "P2_worst_ms %.2f\nP2_median_ms %.2f\nP2_edits %d\nP2_rss_kb_first %ld\n"
      "P2_rss_kb_last %ld\nP2_rss_slope_kb_per_min %.1f\nP2_files_first %d\n"
      "P2_files_last %d\n",
      Quantile(latencies, 1.0) / 1000, Quantile(latencies, 0.5) / 1000, seconds,
      samples.front().rssKb, samples.back().rssKb, slope, samples.front().openFiles,
      samples.back().openFiles);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string out = ".";
  int clicks = 200;
  int soak = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--out") out = argv[i + 1];
    if (option == "--clicks") clicks = std::atoi(argv[i + 1]);
    if (option == "--soak") soak = std::atoi(argv[i + 1]);
  }
  out = QDir(QString::fromStdString(out)).absolutePath().toStdString();
  InitKelvoIcons();
  Harness harness;
  if (!harness.Open()) {
    std::fprintf(stderr, "dialog_bench: the sixteen panels did not all connect\n");
    return 1;
  }
  const bool ok = RunClicks(harness, clicks, out) && (soak <= 0 || RunSoak(harness, soak, out));
  harness.Close();
  return ok ? 0 : 1;
}
