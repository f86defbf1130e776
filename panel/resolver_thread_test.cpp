#include "panel/resolver_thread.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr auto kShortPass = 2ms;
constexpr auto kWaitLimit = 10s;

void SetPanel(PanelConfig& config, int panel, uint8_t enable, const char* address,
              std::initializer_list<uint32_t> ports) {
  PanelEntry& entry = config.entries[panel];
  entry.enable = enable;
  std::memset(entry.address, 0, sizeof entry.address);
  std::strncpy(entry.address, address, sizeof entry.address);
  int slot = 0;
  for (uint32_t port : ports) {
    entry.portSlots[slot++].port = port;
  }
}

// Polls without a time assertion: the limit only keeps a broken test from hanging.
bool WaitUntil(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + kWaitLimit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) {
      return false;
    }
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

bool WaitForPasses(const ResolverThread& resolver, uint64_t count) {
  const uint64_t target = resolver.CompletedPasses() + count;
  return WaitUntil([&] { return resolver.CompletedPasses() >= target; });
}

std::string AddressOf(const sockaddr_in& endpoint) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &endpoint.sin_addr, text, sizeof text);
  return text;
}

// Dotted addresses need no look-up, names that the C library refuses outright
// fail with 10022, and only the port's low 16 bits reach the endpoint.
TEST(ResolveAddressTest, Cases) {
  const struct {
    const char* text;
    uint32_t port;
    uint32_t result;
    const char* address;
    uint16_t endpointPort;
  } cases[] = {
      {"127.0.0.1", 700, 0, "127.0.0.1", 700},
      {"10.0.0.5", 701, 0, "10.0.0.5", 701},
      {"10.0.0.5", 70000, 0, "10.0.0.5", 4464},
      {"10.0.0.5", 0xffffffffu, 0, "10.0.0.5", 0xffff},
      // inet_addr cannot tell this one from its failure value; the look-up
      // (numeric, so local) still gives the broadcast address.
      {"255.255.255.255", 702, 0, "255.255.255.255", 702},
      {"no such panel", 700, 10022, nullptr, 0},
      {"bad..name with blanks", 700, 10022, nullptr, 0},
  };
  for (const auto& c : cases) {
    sockaddr_in endpoint;
    std::memset(&endpoint, 0x5a, sizeof endpoint);
    EXPECT_EQ(ResolveAddress(c.text, c.port, endpoint), c.result) << c.text;
    EXPECT_EQ(endpoint.sin_family, AF_INET) << c.text;
    EXPECT_EQ(std::memcmp(endpoint.sin_zero, "\0\0\0\0\0\0\0\0", 8), 0) << c.text;
    if (c.address != nullptr) {
      EXPECT_EQ(AddressOf(endpoint), c.address) << c.text;
      EXPECT_EQ(ntohs(endpoint.sin_port), c.endpointPort) << c.text;
    }
  }
}

class ResolverThreadTest : public testing::Test {
 protected:
  PanelConfig m_config{};
  SocketFieldsArray m_sockets;
  ResolverThread m_resolver{m_config, m_sockets, kShortPass};

  ClientSocketFields& SocketAt(int panel, int slot) { return m_sockets[SocketIndex(panel, slot)]; }

  // Runs until the thread has completed a few passes.
  void RunPasses(uint64_t count = 3) {
    if (!m_resolver.IsStarted()) {
      m_resolver.Start();
    }
    ASSERT_TRUE(WaitForPasses(m_resolver, count));
  }
};

// The first-pass call comes once, on the resolver thread, after the pass that
// resolved the sockets; a resolver started held makes it only after Run.
TEST_F(ResolverThreadTest, FirstPassIsReportedOnceAfterTheSocketsAreResolved) {
  SetPanel(m_config, 0, 1, "127.0.0.1", {700});
  m_resolver.SetControl(ResolverControl::Hold);
  std::atomic<int> calls{0};
  std::atomic<bool> resolvedAtCall{false};
  std::atomic<bool> onOtherThread{false};
  const std::thread::id self = std::this_thread::get_id();
  m_resolver.Start([&] {
    resolvedAtCall = SocketAt(0, 0).State() == ClientSocketState::Resolved;
    onOtherThread = std::this_thread::get_id() != self;
    ++calls;
  });
  ASSERT_TRUE(WaitForPasses(m_resolver, 3));
  EXPECT_EQ(calls, 0);
  m_resolver.SetControl(ResolverControl::Run);
  ASSERT_TRUE(WaitForPasses(m_resolver, 3));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(resolvedAtCall);
  EXPECT_TRUE(onOtherThread);
}

// A dotted address becomes Resolved in the first pass with its endpoint, the
// reference to the entry's text and the port recorded.
TEST_F(ResolverThreadTest, DottedAddressResolvesAndHandsOver) {
  SetPanel(m_config, 0, 1, "127.0.0.1", {700, 70000});
  SocketAt(0, 0).SetLastError(10061);
  RunPasses();
  for (int slot : {0, 1}) {
    ClientSocketFields& socket = SocketAt(0, slot);
    EXPECT_EQ(socket.State(), ClientSocketState::Resolved);
    EXPECT_EQ(socket.LastError(), 0u);
    EXPECT_EQ(socket.Address(), m_config.entries[0].address);
    EXPECT_EQ(AddressOf(socket.Endpoint()), "127.0.0.1");
  }
  EXPECT_EQ(SocketAt(0, 0).Port(), 700u);
  EXPECT_EQ(ntohs(SocketAt(0, 0).Endpoint().sin_port), 700);
  EXPECT_EQ(SocketAt(0, 1).Port(), 70000u);
  EXPECT_EQ(ntohs(SocketAt(0, 1).Endpoint().sin_port), 4464);
}

// A name that does not resolve leaves the socket Idle with 10022, pass after pass.
TEST_F(ResolverThreadTest, UnknownNameStaysIdleWithInvalidArgument) {
  SetPanel(m_config, 1, 1, "no such panel", {701});
  RunPasses();
  ClientSocketFields& socket = SocketAt(1, 0);
  EXPECT_EQ(socket.State(), ClientSocketState::Idle);
  EXPECT_EQ(socket.LastError(), 10022u);
  EXPECT_EQ(socket.Address(), m_config.entries[1].address);
  EXPECT_EQ(socket.Port(), 701u);
}

// Disabled panels, panels without an address, unused slots and sockets that are
// not Idle are never written.
TEST_F(ResolverThreadTest, LeavesUnconfiguredAndBusySocketsAlone) {
  SetPanel(m_config, 0, 0, "127.0.0.1", {700, 701});
  SetPanel(m_config, 1, 1, "", {700});
  SetPanel(m_config, 2, 1, "127.0.0.1", {0, 702, 0, 0});
  SetPanel(m_config, 3, 1, "127.0.0.1", {700, 701, 702, 703});
  SocketAt(3, 1).SetState(ClientSocketState::Created);
  SocketAt(3, 1).SetLastError(77);
  SocketAt(3, 2).SetState(ClientSocketState::Connected);
  RunPasses();

  for (int index : {0, 1, 4, 8, 10, 11}) {
    EXPECT_EQ(m_sockets[index].State(), ClientSocketState::Idle) << index;
    EXPECT_EQ(m_sockets[index].Address(), nullptr) << index;
    EXPECT_EQ(m_sockets[index].Port(), 0u) << index;
  }
  EXPECT_EQ(SocketAt(2, 1).State(), ClientSocketState::Resolved);
  EXPECT_EQ(SocketAt(3, 1).State(), ClientSocketState::Created);
  EXPECT_EQ(SocketAt(3, 1).LastError(), 77u);
  EXPECT_EQ(SocketAt(3, 1).Address(), nullptr);
  EXPECT_EQ(SocketAt(3, 2).State(), ClientSocketState::Connected);
  EXPECT_EQ(SocketAt(3, 3).State(), ClientSocketState::Resolved);
}

// While held the thread keeps making passes but writes nothing; Run resumes.
TEST_F(ResolverThreadTest, HoldStopsWritesNotPasses) {
  RunPasses(1);
  m_resolver.SetControl(ResolverControl::Hold);
  SetPanel(m_config, 0, 1, "127.0.0.1", {700});  // safe: the thread reads nothing while held
  RunPasses(3);
  EXPECT_EQ(SocketAt(0, 0).State(), ClientSocketState::Idle);
  EXPECT_EQ(SocketAt(0, 0).Address(), nullptr);

  m_resolver.SetControl(ResolverControl::Run);
  ASSERT_TRUE(WaitUntil([&] { return SocketAt(0, 0).State() == ClientSocketState::Resolved; }));
}

// A socket handed back as Idle is resolved again, from the entry's current text.
TEST_F(ResolverThreadTest, IdleSocketIsResolvedAgain) {
  SetPanel(m_config, 0, 1, "127.0.0.1", {700});
  RunPasses();
  ASSERT_EQ(SocketAt(0, 0).State(), ClientSocketState::Resolved);
  m_resolver.SetControl(ResolverControl::Hold);
  std::strcpy(m_config.entries[0].address, "127.0.0.2");
  SocketAt(0, 0).SetState(ClientSocketState::Idle);
  m_resolver.SetControl(ResolverControl::Run);
  ASSERT_TRUE(WaitUntil([&] { return SocketAt(0, 0).State() == ClientSocketState::Resolved; }));
  EXPECT_EQ(AddressOf(SocketAt(0, 0).Endpoint()), "127.0.0.2");
}

// Stop ends a running thread; a second stop and the destructor are harmless.
TEST_F(ResolverThreadTest, StopEndsTheThread) {
  SetPanel(m_config, 0, 1, "no such panel", {700, 701, 702, 703});
  RunPasses(2);
  EXPECT_TRUE(m_resolver.Stop());
  EXPECT_EQ(m_resolver.Control(), ResolverControl::Exit);
  const uint64_t passes = m_resolver.CompletedPasses();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(m_resolver.CompletedPasses(), passes);
  EXPECT_TRUE(m_resolver.Stop());
}

// The hand-over between the resolver thread and the GUI thread, for the
// thread sanitizer: the real resolver against all sixteen sockets while a plain
// thread plays the GUI side, taking Resolved sockets (reading their endpoint),
// handing them back as Idle, reading every socket's fields as the status text
// does, and holding and releasing the resolver now and then.
TEST(ResolverHandOverTest, GuiSideTakesAndReturnsSockets) {
  PanelConfig config{};
  for (int panel = 0; panel < kPanelCount; ++panel) {
    SetPanel(config, panel, 1, panel == 3 ? "no such panel" : "127.0.0.1",
             {uint32_t(7000 + 4 * panel), uint32_t(7001 + 4 * panel), uint32_t(7002 + 4 * panel),
              uint32_t(7003 + 4 * panel)});
  }
  SocketFieldsArray sockets;
  ResolverThread resolver(config, sockets, 1ms);
  resolver.Start();

  constexpr int kRoundsPerSocket = 20;
  std::array<int, kSocketCount> handedBack{};
  std::atomic<bool> wrongEndpoint{false};
  std::thread gui([&] {
    const auto limit = std::chrono::steady_clock::now() + kWaitLimit;
    int loops = 0;
    for (;;) {
      bool allDone = true;
      for (int index = 0; index < 12; ++index) {
        ClientSocketFields& socket = sockets[index];
        uint64_t statusSum = socket.LastError() + socket.Port();
        (void)statusSum;
        if (socket.State() == ClientSocketState::Resolved) {
          const sockaddr_in endpoint = socket.Endpoint();
          if (ntohs(endpoint.sin_port) != 7000 + index ||
              endpoint.sin_addr.s_addr != htonl(INADDR_LOOPBACK) ||
              socket.Port() != uint32_t(7000 + index)) {
            wrongEndpoint = true;
          }
          socket.SetState(ClientSocketState::Created);
          socket.SetState(ClientSocketState::Idle);
          ++handedBack[index];
        }
        allDone = allDone && handedBack[index] >= kRoundsPerSocket;
      }
      for (int index = 12; index < kSocketCount; ++index) {
        if (sockets[index].State() != ClientSocketState::Idle) {
          wrongEndpoint = true;
        }
      }
      if (++loops % 50 == 0) {
        resolver.SetControl(ResolverControl::Hold);
        resolver.SetControl(ResolverControl::Run);
      }
      if (allDone || std::chrono::steady_clock::now() > limit) {
        return;
      }
      std::this_thread::yield();
    }
  });
  gui.join();
  EXPECT_TRUE(resolver.Stop());
  EXPECT_FALSE(wrongEndpoint);
  for (int index = 0; index < 12; ++index) {
    EXPECT_GE(handedBack[index], kRoundsPerSocket) << index;
  }
  for (int index = 12; index < kSocketCount; ++index) {
    EXPECT_EQ(sockets[index].LastError(), 10022u) << index;
  }
}

}  // namespace
