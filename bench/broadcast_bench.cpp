// The cost of one broadcast to sixteen connected loopback panels (four panels
// with four ports each): building the packet and sixteen sends. The panels are
// drained outside the timed region so that no send is ever skipped.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "panel/panel_link.h"
#include "tests/support/test_panel_server.h"

namespace {

class NullView : public LinkStatusView {
 public:
  void ShowLinkLevel(LinkLevel) override {}
};

void BM_BroadcastToSixteenPanels(benchmark::State& state) {
  PanelConfig config{};
  MatchState match{};
  std::strcpy(match.team1, "Home");
  std::strcpy(match.team2, "Away");
  std::array<std::unique_ptr<TestPanelServer>, kPanelCount> panels;
  for (int p = 0; p < kPanelCount; ++p) {
    panels[p] = std::make_unique<TestPanelServer>();
    if (!panels[p]->Listen()) {
      state.SkipWithError("no free port on 127.0.0.1");
      return;
    }
    PanelEntry& entry = config.entries[p];
    entry.enable = 1;
    std::strcpy(entry.address, "127.0.0.1");
    for (int k = 0; k < kSlotsPerPanel; ++k) {
      entry.portSlots[k].port = panels[p]->Port();
    }
  }
  PanelLink link(config, match, std::chrono::milliseconds(1));
  NullView view;
  link.StartResolver();
  QElapsedTimer waited;
  waited.start();
  while (link.ComputeLinkLevel() != LinkLevel::Full) {
    link.UpdateLinkStatus(view);
    QCoreApplication::processEvents();
    if (waited.elapsed() > 10000) {
      state.SkipWithError("the panels did not all connect");
      return;
    }
  }
  auto drain = [&] {
    for (auto& panel : panels) {
      panel->ReadAvailable();
    }
  };
  drain();
  std::size_t before = 0;
  for (auto& panel : panels) {
    before += panel->TotalBytesReceived();
  }

  constexpr int64_t kDrainEvery = 128;
  int64_t broadcasts = 0;
  for (auto _ : state) {
    match.elapsedSeconds = broadcasts;
    link.BroadcastState();
    if (++broadcasts % kDrainEvery == 0) {
      state.PauseTiming();
      QCoreApplication::processEvents();
      drain();
      state.ResumeTiming();
    }
  }
  // Every packet must have gone out whole, or the figure would flatter.
  QElapsedTimer settle;
  settle.start();
  std::size_t after = 0;
  const std::size_t expected =
      before + static_cast<std::size_t>(broadcasts) * kSocketCount * kStatePacketSize;
  while (after < expected && settle.elapsed() < 5000) {
    QCoreApplication::processEvents();
    drain();
    after = 0;
    for (auto& panel : panels) {
      after += panel->TotalBytesReceived();
    }
  }
  state.counters["sends_per_broadcast"] = kSocketCount;
  state.counters["packets_lost"] =
      static_cast<double>(expected - after) / static_cast<double>(kStatePacketSize);
  state.SetItemsProcessed(broadcasts);
}

// The part of a broadcast that is the program's own work: rebuilding the packet
// for four enabled panels, without the sends.
void BM_BuildPacketForFourPanels(benchmark::State& state) {
  MatchState match{};
  StatePacket packet{};
  for (auto _ : state) {
    for (int p = 0; p < kPanelCount; ++p) {
      BuildStatePacket(match, packet);
      benchmark::DoNotOptimize(packet);
    }
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_BroadcastToSixteenPanels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildPacketForFourPanels)->Unit(benchmark::kNanosecond);
