#include "panel/client_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <QTest>

#include <cstring>

#include "tests/support/test_panel_server.h"

namespace {

constexpr int kWaitMs = 5000;

class ClientSocketTest : public testing::Test {
 protected:
  ClientSocketFields m_fields;
  StatePacket m_buffer{};
  ClientSocket m_socket{m_fields, m_buffer};

  // What the resolver thread does for an Idle socket.
  void Resolve(uint16_t port) {
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endpoint.sin_port = htons(port);
    m_fields.SetEndpoint(endpoint);
    m_fields.SetLastError(0);
    m_fields.SetState(ClientSocketState::Resolved);
  }

  bool WaitForState(ClientSocketState state) {
    return QTest::qWaitFor([&] { return m_socket.State() == state; }, kWaitMs);
  }
};

// The connect step does nothing in Idle (no endpoint yet), Connecting and
// Connected: no handle is created and nothing recorded changes.
TEST_F(ClientSocketTest, ConnectStepIgnoresStatesWithoutWork) {
  for (ClientSocketState state :
       {ClientSocketState::Idle, ClientSocketState::Connecting, ClientSocketState::Connected}) {
    m_fields.SetState(state);
    m_fields.SetLastError(10061);
    m_socket.ConnectStep();
    EXPECT_EQ(m_socket.State(), state);
    EXPECT_EQ(m_socket.LastError(), 10061u);
    EXPECT_FALSE(m_socket.IsOpen());
  }
}

// The sweep records the entry's address and port even on an Idle socket, and
// goes no further.
TEST_F(ClientSocketTest, TryConnectRecordsAddressAndPort) {
  const char address[] = "10.0.0.5";
  m_socket.TryConnect(address, 70000);
  EXPECT_EQ(m_socket.Address(), address);
  EXPECT_EQ(m_socket.Port(), 70000u);
  EXPECT_EQ(m_socket.State(), ClientSocketState::Idle);
}

// A panel that refuses: each sweep makes one attempt (Created -> Connecting),
// whose notification brings the socket back to Created with 10061; without a
// sweep nothing more happens.
TEST_F(ClientSocketTest, RefusingPanelCyclesOneAttemptPerSweep) {
  TestPanelServer refusing;
  ASSERT_TRUE(refusing.Bind());
  Resolve(refusing.Port());
  for (int sweep = 0; sweep < 3; ++sweep) {
    m_socket.ConnectStep();
    EXPECT_EQ(m_socket.State(), ClientSocketState::Connecting) << sweep;
    EXPECT_TRUE(m_socket.IsOpen());
    ASSERT_TRUE(WaitForState(ClientSocketState::Created)) << sweep;
    EXPECT_EQ(m_socket.LastError(), 10061u);
    QTest::qWait(30);
    EXPECT_EQ(m_socket.State(), ClientSocketState::Created);
  }
  // Once the panel listens, the same handle connects at the next sweep.
  ASSERT_TRUE(refusing.Listen());
  m_socket.ConnectStep();
  ASSERT_TRUE(WaitForState(ClientSocketState::Connected));
  EXPECT_EQ(m_socket.LastError(), 0u);
}

// A peer that closes hands the socket back to the resolver: Idle, handle
// closed, last error 0.
TEST_F(ClientSocketTest, PeerCloseMakesTheSocketIdle) {
  TestPanelServer panel;
  ASSERT_TRUE(panel.Listen());
  Resolve(panel.Port());
  m_socket.ConnectStep();
  ASSERT_TRUE(WaitForState(ClientSocketState::Connected));
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel.AcceptedCount() == 1; }, kWaitMs));

  panel.CloseConnections();
  ASSERT_TRUE(WaitForState(ClientSocketState::Idle));
  EXPECT_EQ(m_socket.LastError(), 0u);
  EXPECT_FALSE(m_socket.IsOpen());
}

}  // namespace
