#include "panel/panel_link.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/test_slow_peer.h"
#include "platform/net/winsock_errors.h"
#include "tests/support/test_panel_server.h"

namespace {

using namespace std::chrono_literals;

constexpr int kWaitMs = 5000;

// Records the levels the link status shows, with their titles.
class RecordingView : public LinkStatusView {
 public:
  std::vector<std::string> titles;
  std::vector<LinkLevel> levels;

  void ShowLinkLevel(LinkLevel level) override {
    titles.emplace_back(LinkTitle(level));
    levels.push_back(level);
  }
};

class PanelLinkTest : public testing::Test {
 protected:
  PanelConfig m_config{};
  MatchState m_match{};
  RecordingView m_view;
  PanelLink m_link{m_config, m_match, 2ms};

  void SetPanel(int panel, uint8_t enable, const char* address,
                std::initializer_list<uint32_t> ports) {
    PanelEntry& entry = m_config.entries[panel];
    entry.enable = enable;
    std::memset(entry.address, 0, sizeof entry.address);
    std::strncpy(entry.address, address, sizeof entry.address);
    std::memset(entry.portSlots, 0, sizeof entry.portSlots);
    int slot = 0;
    for (uint32_t port : ports) {
      entry.portSlots[slot++].port = port;
    }
  }

  ClientSocketState StateOf(int index) const { return m_link.Socket(index).State(); }

  // Runs the 500 ms check as often as the event loop allows until done holds.
  bool Drive(const std::function<bool()>& done) {
    return QTest::qWaitFor(
        [&] {
          m_link.UpdateLinkStatus(m_view);
          return done();
        },
        kWaitMs);
  }

  std::string StatusText() const {
    std::string text;
    m_link.BuildLinkStatusText(text);
    return text;
  }
};

std::string Port(uint16_t port) { return std::to_string(port); }

// Panel 1 with two of its four slots connected, the other panels disabled
// (one of them pointing at a listening panel): each broadcast makes exactly two
// sends of 144 bytes, each the kind word 1 and the match state.
TEST_F(PanelLinkTest, TwoConnectedSlotsGetOnePacketEachPerBroadcast) {
  TestPanelServer first, second, refusing, disabled;
  ASSERT_TRUE(first.Listen());
  ASSERT_TRUE(second.Listen());
  ASSERT_TRUE(refusing.Bind());
  ASSERT_TRUE(disabled.Listen());
  SetPanel(0, 1, "127.0.0.1", {first.Port(), refusing.Port(), second.Port(), 0});
  SetPanel(1, 0, "127.0.0.1", {disabled.Port()});
  m_link.StartResolver();
  ASSERT_TRUE(Drive([&] {
    return StateOf(0) == ClientSocketState::Connected && StateOf(2) == ClientSocketState::Connected;
  }));
  EXPECT_EQ(m_link.CurrentLevel(), LinkLevel::Partial);
  // The three ports of panel 1 are configured, the listening two connected;
  // the disabled panel counts for nothing.
  EXPECT_EQ(m_link.Slots().configured, 0b0111);
  EXPECT_EQ(m_link.Slots().connected, 0b0101);

  std::strcpy(m_match.team1, "Home");
  m_match.score1 = 3;
  constexpr int kBroadcasts = 3;
  for (int i = 0; i < kBroadcasts; ++i) {
    m_match.elapsedSeconds = i;
    m_link.BroadcastState();
  }
  const std::size_t expected = kBroadcasts * kStatePacketSize;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return first.TotalBytesReceived() >= expected && second.TotalBytesReceived() >= expected;
      },
      kWaitMs));
  QTest::qWait(50);
  for (TestPanelServer* panel : {&first, &second}) {
    const std::vector<unsigned char>& stream = panel->Received(panel->AcceptedCount() - 1);
    ASSERT_EQ(stream.size(), expected);
    for (int i = 0; i < kBroadcasts; ++i) {
      const unsigned char* packet = stream.data() + i * kStatePacketSize;
      EXPECT_EQ(std::vector<unsigned char>(packet, packet + 4),
                (std::vector<unsigned char>{1, 0, 0, 0}));
      m_match.elapsedSeconds = i;
      EXPECT_EQ(std::memcmp(packet + 4, &m_match, kMatchStateSize), 0) << i;
      EXPECT_STREQ(reinterpret_cast<const char*>(packet + 8), "Home");
      EXPECT_EQ(packet[108], 3);
    }
  }
  EXPECT_EQ(disabled.AcceptedCount(), 0);
}

// The packet observer sees each broadcast's packet once: byte for byte what a connected panel got,
// in the same order. A broadcast with no enabled panel builds nothing and shows nothing, and a
// removed observer sees nothing more.
TEST_F(PanelLinkTest, PacketObserverSeesTheSentBytes) {
  TestPanelServer panel;
  ASSERT_TRUE(panel.Listen());
  SetPanel(0, 1, "127.0.0.1", {panel.Port()});
  SetPanel(1, 1, "127.0.0.1", {});  // a second enabled panel: still one packet per broadcast
  m_link.StartResolver();
  ASSERT_TRUE(Drive([&] { return StateOf(0) == ClientSocketState::Connected; }));

  std::vector<unsigned char> seen;
  EXPECT_FALSE(m_link.HasPacketObserver());
  m_link.SetPacketObserver([&seen](const StatePacket& packet) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&packet);
    seen.insert(seen.end(), bytes, bytes + sizeof packet);
  });
  EXPECT_TRUE(m_link.HasPacketObserver());
  for (int i = 0; i < 3; ++i) {
    std::strcpy(m_match.team2, i == 1 ? "Away" : "Guests");
    m_match.score2 = i;
    m_link.BroadcastState();
  }
  ASSERT_EQ(seen.size(), 3 * kStatePacketSize);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        panel.ReadAvailable();
        return panel.TotalBytesReceived() >= seen.size();
      },
      kWaitMs));
  EXPECT_EQ(panel.Received(panel.AcceptedCount() - 1), seen);

  // No enabled panel: nothing built, nothing seen.
  SetPanel(0, 0, "127.0.0.1", {panel.Port()});
  SetPanel(1, 0, "127.0.0.1", {});
  m_link.BroadcastState();
  EXPECT_EQ(seen.size(), 3 * kStatePacketSize);

  SetPanel(0, 1, "127.0.0.1", {panel.Port()});
  m_link.SetPacketObserver(nullptr);
  EXPECT_FALSE(m_link.HasPacketObserver());
  m_link.BroadcastState();
  EXPECT_EQ(seen.size(), 3 * kStatePacketSize);
}

// A peer that closes: the socket becomes Idle with last error 0, is resolved
// again and reconnected by the following sweeps.
TEST_F(PanelLinkTest, PeerCloseIsResolvedAgainAndReconnected) {
  TestPanelServer panel;
  ASSERT_TRUE(panel.Listen());
  SetPanel(0, 1, "127.0.0.1", {panel.Port()});
  m_link.StartResolver();
  ASSERT_TRUE(Drive([&] { return StateOf(0) == ClientSocketState::Connected; }));

  // Held, the resolver leaves the Idle socket alone so that it can be seen.
  m_link.HoldResolver();
  panel.CloseConnections();
  ASSERT_TRUE(QTest::qWaitFor([&] { return StateOf(0) == ClientSocketState::Idle; }, kWaitMs));
  EXPECT_EQ(m_link.Socket(0).LastError(), 0u);
  EXPECT_FALSE(m_link.Socket(0).IsOpen());
  EXPECT_EQ(StatusText(), "127.0.0.1:" + Port(panel.Port()) + "  Err: 0  " + SystemErrorText(0));

  m_link.ReleaseResolver();
  ASSERT_TRUE(Drive([&] { return StateOf(0) == ClientSocketState::Connected; }));
  EXPECT_EQ(panel.AcceptedCount(), 2);
}

// Closing all sockets closes the handles of Created, Connecting and Connected
// sockets and makes them Idle; Idle and Resolved ones keep state, endpoint and
// last error; no last error changes.
TEST_F(PanelLinkTest, CloseAllSocketsActsOnSocketsWithHandles) {
  TestPanelServer panel, refusing;
  ASSERT_TRUE(panel.Listen());
  ASSERT_TRUE(refusing.Bind());
  auto resolve = [&](int index, uint16_t port) {
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endpoint.sin_port = htons(port);
    ClientSocketFields& fields = m_link.Socket(index).Fields();
    fields.SetEndpoint(endpoint);
    fields.SetState(ClientSocketState::Resolved);
  };
  m_link.Socket(0).Fields().SetLastError(10022);  // Idle, name not resolved
  resolve(1, panel.Port());                       // Resolved, no handle
  resolve(2, refusing.Port());                    // Created after a refusal
  resolve(4, panel.Port());                       // Connected
  m_link.Socket(2).ConnectStep();
  m_link.Socket(4).ConnectStep();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return StateOf(2) == ClientSocketState::Created &&
               StateOf(4) == ClientSocketState::Connected;
      },
      kWaitMs));
  resolve(3, panel.Port());  // Connecting: its notification has not been handled yet
  m_link.Socket(3).ConnectStep();
  ASSERT_EQ(StateOf(3), ClientSocketState::Connecting);

  m_link.CloseAllSockets();

  const struct {
    int index;
    ClientSocketState state;
    uint32_t lastError;
  } expected[] = {
      {0, ClientSocketState::Idle, 10022}, {1, ClientSocketState::Resolved, 0},
      {2, ClientSocketState::Idle, 10061}, {3, ClientSocketState::Idle, 0},
      {4, ClientSocketState::Idle, 0},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(StateOf(e.index), e.state) << e.index;
    EXPECT_EQ(m_link.Socket(e.index).LastError(), e.lastError) << e.index;
    EXPECT_FALSE(m_link.Socket(e.index).IsOpen()) << e.index;
  }
  EXPECT_EQ(ntohs(m_link.Socket(1).Fields().Endpoint().sin_port), panel.Port());
  // The panel sees its connection closed, and no notification revives a socket.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return panel.OpenConnectionCount() == 0 && panel.AcceptedCount() >= 1; }, kWaitMs));
  QTest::qWait(50);
  EXPECT_EQ(StateOf(3), ClientSocketState::Idle);
  EXPECT_EQ(StateOf(4), ClientSocketState::Idle);

  // The Resolved socket connects at the next sweep to the endpoint it kept.
  SetPanel(0, 1, "127.0.0.1", {1, panel.Port()});
  std::strcpy(m_config.entries[0].address, "127.0.0.9");
  m_link.Socket(1).ConnectStep();
  ASSERT_TRUE(QTest::qWaitFor([&] { return StateOf(1) == ClientSocketState::Connected; }, kWaitMs));
}

// A name that does not resolve: Idle with 10022, shown with the system's text.
TEST_F(PanelLinkTest, UnresolvedNameShowsInvalidArgument) {
  SetPanel(0, 1, "no such panel", {701});
  m_link.StartResolver();
  ASSERT_TRUE(Drive([&] { return m_link.Socket(0).LastError() == 10022; }));
  EXPECT_EQ(StateOf(0), ClientSocketState::Idle);
  EXPECT_EQ(StatusText(), "no such panel:701  Err: 10022  " + SystemErrorText(10022));
  EXPECT_EQ(SystemErrorText(10022), "Invalid argument\r\n");
}

// Port 70000 connects to 4464 (the low 16 bits) while the status text lists 70000.
TEST_F(PanelLinkTest, PortAbove65535UsesItsLowBits) {
  if (!TestPanelServer::IsPortFree(4464)) {
    GTEST_SKIP() << "port 4464 is in use on this machine";
  }
  TestPanelServer panel;
  ASSERT_TRUE(panel.Listen(4464));
  SetPanel(0, 1, "127.0.0.1", {70000});
  m_link.StartResolver();
  ASSERT_TRUE(Drive([&] { return StateOf(0) == ClientSocketState::Connected; }));
  EXPECT_EQ(panel.AcceptedCount(), 1);
  EXPECT_EQ(m_link.Socket(0).Port(), 70000u);
  EXPECT_EQ(StatusText(), "127.0.0.1:70000  * OK connected *");
}

// No configured slot: level None, nothing shown, empty status text.
TEST_F(PanelLinkTest, NothingConfiguredStaysNoneAndSilent) {
  SetPanel(0, 1, "", {700});           // enabled without an address: not active
  SetPanel(1, 0, "127.0.0.1", {700});  // disabled
  m_link.StartResolver();
  for (int i = 0; i < 5; ++i) {
    m_link.UpdateLinkStatus(m_view);
    QTest::qWait(5);
  }
  EXPECT_EQ(m_link.CurrentLevel(), LinkLevel::None);
  EXPECT_TRUE(m_view.titles.empty());
  EXPECT_TRUE(m_view.levels.empty());
  EXPECT_EQ(StatusText(), "");
}

// Partial, then None when the panels go away: title and icon change exactly at
// the level changes, icon 134 set again for None.
TEST_F(PanelLinkTest, PartialThenNoneChangesTitleAndIcon) {
  TestPanelServer a, b, refusing;
  ASSERT_TRUE(a.Listen());
  ASSERT_TRUE(b.Listen());
  ASSERT_TRUE(refusing.Bind());
  SetPanel(0, 1, "127.0.0.1", {a.Port(), b.Port(), refusing.Port(), refusing.Port()});
  m_link.StartResolver();
  ASSERT_TRUE(Drive([&] {
    return m_link.CurrentLevel() == LinkLevel::Partial &&
           m_link.ComputeLinkLevel() == LinkLevel::Partial &&
           StateOf(0) == ClientSocketState::Connected && StateOf(1) == ClientSocketState::Connected;
  }));
  EXPECT_EQ(m_view.titles, std::vector<std::string>{"Kelvo & score (partially connected)"});
  EXPECT_EQ(m_view.levels, std::vector<LinkLevel>{LinkLevel::Partial});

  a.StopListening();
  b.StopListening();
  a.CloseConnections();
  b.CloseConnections();
  ASSERT_TRUE(Drive([&] { return m_link.CurrentLevel() == LinkLevel::None; }));
  EXPECT_EQ(m_view.titles, (std::vector<std::string>{"Kelvo & score (partially connected)",
                                                     "Kelvo & score (not connected)"}));
  EXPECT_EQ(m_view.levels, (std::vector<LinkLevel>{LinkLevel::Partial, LinkLevel::None}));
  EXPECT_EQ(m_link.ShownLevel(), LinkLevel::None);
}

// Every configured slot connected: Full with its title and icon 244, and the
// check makes no further connect steps (the sweep would record the address).
TEST_F(PanelLinkTest, FullShowsIcon244AndStopsSweeping) {
  TestPanelServer a, b, c;
  ASSERT_TRUE(a.Listen());
  ASSERT_TRUE(b.Listen());
  ASSERT_TRUE(c.Listen());
  SetPanel(0, 1, "127.0.0.1", {a.Port(), b.Port()});
  SetPanel(2, 1, "127.0.0.1", {c.Port()});
  m_link.StartResolver();
  ASSERT_TRUE(Drive([&] { return m_link.CurrentLevel() == LinkLevel::Full; }));
  EXPECT_EQ(m_view.titles.back(), "Kelvo & score (full connected)");
  EXPECT_EQ(m_view.levels.back(), LinkLevel::Full);
  const std::size_t shown = m_view.titles.size();

  m_link.Socket(SocketIndex(2, 0)).Fields().SetAddress(nullptr);
  m_link.UpdateLinkStatus(m_view);
  m_link.UpdateLinkStatus(m_view);
  EXPECT_EQ(m_link.Socket(SocketIndex(2, 0)).Address(), nullptr);
  EXPECT_EQ(m_view.titles.size(), shown);
  EXPECT_EQ(m_view.levels.size(), shown);
}

// The status text: "\r\n" between entries only where the previous entry did
// not end its own line, nothing after the last one.
TEST_F(PanelLinkTest, StatusTextSeparatesEntries) {
  TestPanelServer a, b, refusing;
  ASSERT_TRUE(a.Listen());
  ASSERT_TRUE(b.Listen());
  ASSERT_TRUE(refusing.Bind());
  SetPanel(0, 1, "127.0.0.1", {a.Port(), b.Port()});
  SetPanel(1, 1, "127.0.0.1", {refusing.Port()});
  SetPanel(3, 1, "127.0.0.1", {a.Port()});
  m_link.StartResolver();
  ASSERT_TRUE(Drive([&] {
    return StateOf(0) == ClientSocketState::Connected &&
           StateOf(1) == ClientSocketState::Connected &&
           StateOf(12) == ClientSocketState::Connected && m_link.Socket(4).LastError() == 10061;
  }));
  const std::string ok = "  * OK connected *";
  EXPECT_EQ(StatusText(), "127.0.0.1:" + Port(a.Port()) + ok + "\r\n" +      //
                              "127.0.0.1:" + Port(b.Port()) + ok + "\r\n" +  //
                              "127.0.0.1:" + Port(refusing.Port()) +
                              "  Err: 10061  Connection refused\r\n" +
                              "127.0.0.1:" + Port(a.Port()) + ok);
}

// Before anything is recorded on a socket, its entry shows the panel's address
// and the slot's port, with last error 0.
TEST_F(PanelLinkTest, StatusTextBeforeAnyAddressWasRecorded) {
  SetPanel(0, 1, "10.0.0.5", {700, 701});
  EXPECT_EQ(StatusText(), "10.0.0.5:700  Err: 0  Success\r\n10.0.0.5:701  Err: 0  Success\r\n");
}

// A 60-character address without a terminating zero is shown up to its field's end.
TEST_F(PanelLinkTest, StatusTextTakesAFullAddressFieldToItsEnd) {
  SetPanel(0, 1, "", {700});
  std::memset(m_config.entries[0].address, 'a', kAddressSize);
  EXPECT_EQ(StatusText(), std::string(kAddressSize, 'a') + ":700  Err: 0  Success\r\n");
}

// A panel that stops reading: broadcasts go on until the kernel buffers are
// full, each socket never holds more than one packet's tail, and when the
// panel reads again it finds only whole packets, in order.
TEST_F(PanelLinkTest, StalledPanelReceivesOnlyWholePackets) {
  TestPanelServer panel;
  ASSERT_TRUE(panel.Listen());
  SetPanel(0, 1, "127.0.0.1", {panel.Port(), panel.Port()});
  m_link.StartResolver();
  ASSERT_TRUE(Drive([&] { return m_link.CurrentLevel() == LinkLevel::Full; }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel.AcceptedCount() == 2; }, kWaitMs));
  panel.SetReading(false);

  std::strcpy(m_match.team2, "Away");
  bool pendingSeen = false;
  int64_t broadcasts = 0;
  // 120000 packets (17 MB) overfill the loopback buffers many times over.
  for (; broadcasts < 120000; ++broadcasts) {
    m_match.elapsedSeconds = broadcasts;
    m_link.BroadcastState();
    for (int index : {0, 1}) {
      ASSERT_LT(m_link.Socket(index).PendingBytes(), kStatePacketSize);
      pendingSeen = pendingSeen || m_link.Socket(index).PendingBytes() > 0;
    }
    if (broadcasts % 256 == 0) {
      QCoreApplication::processEvents();
    }
  }
  EXPECT_EQ(StateOf(0), ClientSocketState::Connected);

  panel.SetReading(true);
  std::size_t lastTotal = 0;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const std::size_t total = panel.TotalBytesReceived();
        const bool settled = total == lastTotal && m_link.Socket(0).PendingBytes() == 0 &&
                             m_link.Socket(1).PendingBytes() == 0;
        lastTotal = total;
        return settled && total > 0;
      },
      20000));
  panel.ReadAvailable();  // what the kernel still holds, should the loop have missed a wake-up
  for (int connection : {0, 1}) {
    const std::vector<unsigned char>& stream = panel.Received(connection);
    ASSERT_EQ(stream.size() % kStatePacketSize, 0u);
    ASSERT_LT(stream.size(), static_cast<std::size_t>(broadcasts) * kStatePacketSize)
        << "nothing was skipped";
    int64_t previous = -1;
    for (std::size_t offset = 0; offset < stream.size(); offset += kStatePacketSize) {
      StatePacket packet;
      std::memcpy(&packet, stream.data() + offset, kStatePacketSize);
      ASSERT_EQ(packet.kind, 1u) << offset;
      MatchState state;
      std::memcpy(static_cast<void*>(&state), packet.matchState, kMatchStateSize);
      const int64_t elapsed = state.elapsedSeconds;
      ASSERT_GT(elapsed, previous) << offset;
      ASSERT_STREQ(state.team2, "Away") << offset;
      previous = elapsed;
    }
  }
  (void)pendingSeen;  // whether a tail was ever pending depends on the kernel
}

// Closing all sockets for the configuration while a panel that has stopped
// reading holds up a packet's tail resets that connection (unless the tail
// still finds room): the panel never sees a stream that ends in order after
// half a packet.
TEST_F(PanelLinkTest, CloseWithTailPendingResetsTheStalledPanel) {
  TestSlowPeer panel;
  ASSERT_NE(panel.Port(), 0);
  SetPanel(0, 1, "127.0.0.1", {panel.Port()});
  m_link.StartResolver();
  ASSERT_TRUE(Drive([&] { return m_link.CurrentLevel() == LinkLevel::Full; }));
  ASSERT_TRUE(panel.Accept());

  // The link's packet on the link's socket, as a broadcast sends it, until one
  // is taken only in part; a packet refused whole makes the panel read a
  // little, so that the next one ends elsewhere in the buffers.
  m_link.BroadcastState();
  ClientSocket& socket = m_link.Socket(0);
  for (int attempt = 0; attempt < 100000 && socket.PendingBytes() == 0; ++attempt) {
    if (socket.Send(&m_link.Packet(), static_cast<int>(kStatePacketSize)) < 0) {
      ASSERT_TRUE(panel.ReadUntil(panel.Received().size() + 100));
    }
  }
  ASSERT_GT(socket.PendingBytes(), 0u);

  m_link.CloseAllSockets();
  EXPECT_EQ(StateOf(0), ClientSocketState::Idle);
  const int ending = panel.ReadToEnd();
  EXPECT_TRUE(ending == ECONNRESET ||
              (ending == 0 && panel.Received().size() % kStatePacketSize == 0))
      << panel.Received().size() << " bytes, then "
      << (ending == 0 ? "an orderly end" : std::strerror(ending));
}

// The first connect follows the resolver's first pass at once: every panel
// sees its connection although no link check has ever run, and a link held
// for a configuration change right after the start connects nothing until the
// check does.
TEST_F(PanelLinkTest, FirstConnectNeedsNoLinkCheck) {
  TestPanelServer a, b;
  ASSERT_TRUE(a.Listen());
  ASSERT_TRUE(b.Listen());
  SetPanel(0, 1, "127.0.0.1", {a.Port()});
  SetPanel(1, 1, "127.0.0.1", {b.Port()});
  PanelLink link(m_config, m_match);  // the program's 500 ms passes
  link.StartResolver();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return link.Socket(SocketIndex(0, 0)).State() == ClientSocketState::Connected &&
               link.Socket(SocketIndex(1, 0)).State() == ClientSocketState::Connected;
      },
      kWaitMs));
  EXPECT_EQ(a.AcceptedCount(), 1);
  EXPECT_EQ(b.AcceptedCount(), 1);
  EXPECT_EQ(link.CurrentLevel(), LinkLevel::None);  // no check has run

  PanelLink held(m_config, m_match, 1ms);
  held.StartResolver();
  // Waits without the event loop, so the posted connect is still pending.
  for (int waited = 0; held.Resolver().CompletedPasses() == 0 && waited < kWaitMs; ++waited) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_GT(held.Resolver().CompletedPasses(), 0u);
  held.HoldResolver();
  QTest::qWait(20);
  EXPECT_EQ(held.Socket(SocketIndex(0, 0)).State(), ClientSocketState::Resolved);
  EXPECT_EQ(a.AcceptedCount(), 1);
}

// The link ends promptly with the resolver running and looking names up.
TEST(PanelLinkLifetimeTest, EndsWithTheResolverRunning) {
  PanelConfig config{};
  MatchState match{};
  config.entries[0].enable = 1;
  std::strcpy(config.entries[0].address, "no such panel");
  config.entries[0].portSlots[0].port = 700;
  auto link = std::make_unique<PanelLink>(config, match, 1ms);
  link->StartResolver();
  ASSERT_TRUE(QTest::qWaitFor([&] { return link->Resolver().CompletedPasses() > 2; }, kWaitMs));
  link.reset();
}

}  // namespace
