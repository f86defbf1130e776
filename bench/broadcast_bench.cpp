// The cost of one broadcast to sixteen connected loopback panels (four panels
// with four ports each): building the packet and sixteen sends. The panels are
// drained outside the timed region so that no send is ever skipped.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "panel/panel_link.h"
#include "tests/support/test_panel_server.h"

namespace {

class NullView : public LinkStatusView {
 public:
  void ShowLinkLevel(LinkLevel) override {}
};

// Sixteen connected loopback panels: four panels, each on every port slot of
// its row, fed by one link.
struct SixteenPanels {
  PanelConfig config{};
  MatchState match{};
  std::array<std::unique_ptr<TestPanelServer>, kPanelCount> panels;
  std::set<uint16_t> ports;  // the panels' listening ports
  NullView view;
  std::unique_ptr<PanelLink> link;

  // Empty once every slot is connected; otherwise why not.
  const char* Connect() {
    std::strcpy(match.team1, "Home");
    std::strcpy(match.team2, "Away");
    for (int p = 0; p < kPanelCount; ++p) {
      panels[p] = std::make_unique<TestPanelServer>();
      if (!panels[p]->Listen()) return "no free port on 127.0.0.1";
      ports.insert(panels[p]->Port());
      PanelEntry& entry = config.entries[p];
      entry.enable = 1;
      std::strcpy(entry.address, "127.0.0.1");
      for (int k = 0; k < kSlotsPerPanel; ++k) {
        entry.portSlots[k].port = panels[p]->Port();
      }
    }
    link = std::make_unique<PanelLink>(config, match, std::chrono::milliseconds(1));
    link->StartResolver();
    QElapsedTimer waited;
    waited.start();
    while (link->ComputeLinkLevel() != LinkLevel::Full) {
      link->UpdateLinkStatus(view);
      QCoreApplication::processEvents();
      if (waited.elapsed() > 10000) return "the panels did not all connect";
    }
    return nullptr;
  }
};

void BM_BroadcastToSixteenPanels(benchmark::State& state) {
  SixteenPanels setup;
  if (const char* error = setup.Connect()) {
    state.SkipWithError(error);
    return;
  }
  MatchState& match = setup.match;
  auto& panels = setup.panels;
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
    setup.link->BroadcastState();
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

// The physical limit of a broadcast: the same sixteen sockets of a connected
// link, sent the same packet by a bare loop of sixteen send calls. The
// handles are found among this process's open files by their peer, a panel's port.
void BM_RawSendsToSixteenPanels(benchmark::State& state) {
  SixteenPanels setup;
  if (const char* error = setup.Connect()) {
    state.SkipWithError(error);
    return;
  }
  MatchState& match = setup.match;
  auto& panels = setup.panels;
  const std::set<uint16_t>& ports = setup.ports;
  std::vector<int> handles;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_in peer{};
    sockaddr_in self{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
    length = sizeof self;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&self), &length) != 0) continue;
    // The link's side: the peer is a panel's listening port, the local port is not.
    if (ports.count(ntohs(peer.sin_port)) != 0 && ports.count(ntohs(self.sin_port)) == 0) {
      handles.push_back(fd);
    }
  }
  if (handles.size() != static_cast<std::size_t>(kSocketCount)) {
    state.SkipWithError("the link's sixteen handles were not found");
    return;
  }
  StatePacket packet{};
  BuildStatePacket(match, packet);
  constexpr int64_t kDrainEvery = 128;
  int64_t loops = 0;
  for (auto _ : state) {
    for (int fd : handles) {
      benchmark::DoNotOptimize(send(fd, &packet, kStatePacketSize, MSG_NOSIGNAL | MSG_DONTWAIT));
    }
    if (++loops % kDrainEvery == 0) {
      state.PauseTiming();
      QCoreApplication::processEvents();
      for (auto& panel : panels) {
        panel->ReadAvailable();
      }
      state.ResumeTiming();
    }
  }
  state.counters["sends_per_loop"] = kSocketCount;
  state.SetItemsProcessed(loops);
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
BENCHMARK(BM_RawSendsToSixteenPanels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildPacketForFourPanels)->Unit(benchmark::kNanosecond);
