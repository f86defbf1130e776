// How long a panel that restarts waits for the program: the panel closes its
// connection and at once listens again on the same port; the time runs from
// that moment until the socket is Connected again. The path is the slowest the
// link has: the socket goes Idle, the resolver thread (500 ms passes) resolves
// it again, and the 500 ms link check connects it, so the bound is about one
// second plus the connect. Each trial waits a random time first so that the
// restart falls at a random phase of both 500 ms rhythms.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <random>

#include "panel/panel_link.h"
#include "tests/support/test_panel_server.h"

namespace {

constexpr int kLinkCheckMs = 500;
constexpr int kTrials = 20;

class NullView : public LinkStatusView {
 public:
  void ShowLinkLevel(LinkLevel) override {}
};

// Runs the event loop until done() holds or the limit passes, looking at done()
// every millisecond without spinning.
bool RunUntil(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer timer;
  timer.start();
  QTimer poll;
  poll.start(1);
  while (!done()) {
    if (timer.elapsed() > limitMs) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void BM_ReconnectAfterPanelRestart(benchmark::State& state) {
  static std::mt19937 random(12345);
  PanelConfig config{};
  MatchState match{};
  TestPanelServer panel;
  if (!panel.Listen()) {
    state.SkipWithError("no free port on 127.0.0.1");
    return;
  }
  const uint16_t port = panel.Port();
  config.entries[0].enable = 1;
  std::strcpy(config.entries[0].address, "127.0.0.1");
  config.entries[0].portSlots[0].port = port;

  PanelLink link(config, match);  // the program's 500 ms resolver pass
  NullView view;
  QTimer linkCheck;
  QObject::connect(&linkCheck, &QTimer::timeout, &linkCheck, [&] { link.UpdateLinkStatus(view); });
  linkCheck.start(kLinkCheckMs);
  link.StartResolver();
  auto connected = [&] { return link.Socket(0).State() == ClientSocketState::Connected; };

  for (auto _ : state) {
    if (!RunUntil(connected, 5000)) {
      state.SkipWithError("the panel did not connect");
      return;
    }
    const int phaseMs = std::uniform_int_distribution<int>(0, 2 * kLinkCheckMs)(random);
    RunUntil([] { return false; }, phaseMs);

    // The restart: the old connection and listener go, a new listener comes.
    panel.StopListening();
    panel.CloseConnections();
    if (!panel.Listen(port)) {
      state.SkipWithError("the port was taken during the restart");
      return;
    }
    QElapsedTimer sinceListen;
    sinceListen.start();
    // The socket first notices the close, then comes back.
    if (!RunUntil([&] { return !connected(); }, 5000) || !RunUntil(connected, 5000)) {
      state.SkipWithError("the panel did not reconnect");
      return;
    }
    state.SetIterationTime(static_cast<double>(sinceListen.nsecsElapsed()) / 1e9);
  }
}

}  // namespace

BENCHMARK(BM_ReconnectAfterPanelRestart)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kTrials)
    ->ComputeStatistics("max",
                        [](const std::vector<double>& v) {
                          return *std::max_element(v.begin(), v.end());
                        })
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
