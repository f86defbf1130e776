// From a score key to the panel: F6 is pressed in the real operator window
// (offscreen, the window active, the focus where the program leaves it) and the
// time runs until a panel on 127.0.0.1 has received, in full, the first packet
// that carries the new score. It covers the key's way through Qt's shortcut
// map to the window's action, the score step with its journal and undo
// bookkeeping, the send, and the loopback delivery. With journal:1 the
// journal and the event log run as in the program (their threads share the
// machine with the window); journal:0 leaves them out, as the tests do. The periodic send goes on
// meanwhile, as in the program. Reports the median and the 99th percentile.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/kelvo_dlg.h"
#include "app/kelvo_records.h"
#include "app/match_safety.h"
#include "app/recovery_prompt.h"
#include "match/match_clock.h"
#include "match/match_state.h"
#include "panel/panel_config.h"
#include "panel/state_packet.h"
#include "tests/support/test_panel_server.h"

namespace {

constexpr int kPresses = 200;
// Where score 1 sits in a packet: behind the kind word, in the match state.
constexpr std::size_t kScore1InPacket = 4 + offsetof(MatchState, score1);

// The panel's stream, read packet by packet from where the last look ended.
class PacketReader {
 public:
  explicit PacketReader(TestPanelServer& panel) : m_panel(panel) {}
  // True once a whole packet with score 1 equal to `score` has arrived.
  bool SawScore(int32_t score) {
    m_panel.ReadAvailable();
    if (m_panel.AcceptedCount() == 0) return false;
    const std::vector<unsigned char>& bytes = m_panel.Received(m_panel.AcceptedCount() - 1);
    for (; m_at + kStatePacketSize <= bytes.size(); m_at += kStatePacketSize) {
      int32_t value;
      std::memcpy(&value, bytes.data() + m_at + kScore1InPacket, sizeof value);
      if (value == score) {
        m_at += kStatePacketSize;
        return true;
      }
    }
    return false;
  }

 private:
  TestPanelServer& m_panel;
  std::size_t m_at = 0;
};

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[index];
}

void BM_ScoreKeyToPanel(benchmark::State& state) {
  QTemporaryDir folder;
  const QString previous = QDir::currentPath();
  if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
  TestPanelServer panel;
  if (!panel.Listen()) {
    state.SkipWithError("no free port on 127.0.0.1");
    return;
  }
  {
    PanelConfig config{};
    config.entries[0].enable = 1;
    std::strcpy(config.entries[0].address, "127.0.0.1");
    std::snprintf(config.entries[0].ports, sizeof config.entries[0].ports, "%u",
                  static_cast<unsigned>(panel.Port()));
    if (!SavePanelConfig(config)) {
      state.SkipWithError("KelvoTCP.cfg could not be written");
      return;
    }
  }

  SystemClock clock;
  const bool journal = state.range(0) != 0;
  auto safety = journal ? std::make_unique<MatchSafety>(".") : nullptr;
  auto records = std::make_unique<KelvoRecords>(clock);
  auto dialog = std::make_unique<CKelvoDlg>(*records);
  dialog->SetSafety(safety.get(), std::nullopt);
  dialog->Create();
  dialog->show();
  dialog->activateWindow();
  if (!QTest::qWaitForWindowActive(dialog.get()) ||
      !QTest::qWaitFor([&] { return panel.AcceptedCount() > 0; }, 10000)) {
    state.SkipWithError("the window or the panel did not come up");
    return;
  }

  PacketReader reader(panel);
  std::vector<double> latencies;
  latencies.reserve(kPresses);
  for (auto _ : state) {
    const int32_t expected = records->match.score1 + 1;
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) target = dialog.get();
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(target, Qt::Key_F6);
    while (!reader.SawScore(expected)) {
      if (timer.elapsed() > 5000) {
        state.SkipWithError("the new score did not reach the panel");
        return;
      }
    }
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    state.SetIterationTime(seconds);
    latencies.push_back(seconds * 1e6);
    // The periodic send and the socket notifications get their turn between
    // presses, as between an operator's keys.
    QCoreApplication::processEvents();
  }
  state.counters["median_us"] = Percentile(latencies, 0.5);
  state.counters["p99_us"] = Percentile(latencies, 0.99);
  dialog.reset();
  records.reset();
  safety.reset();
  QDir::setCurrent(previous);
}

}  // namespace

BENCHMARK(BM_ScoreKeyToPanel)
    ->ArgName("journal")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(kPresses)
    ->Unit(benchmark::kMicrosecond);

// The window needs a QApplication; offscreen unless told otherwise.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
