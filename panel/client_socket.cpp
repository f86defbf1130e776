#include "panel/client_socket.h"

#include "platform/net/winsock_errors.h"

ClientSocket::ClientSocket(ClientSocketFields& fields, StatePacket& receiveBuffer)
    : m_fields(fields), m_receiveBuffer(receiveBuffer) {}

ClientSocket::~ClientSocket() = default;

void ClientSocket::TryConnect(const char* address, uint32_t port) {
  m_fields.SetAddress(address);
  m_fields.SetPort(port);
  ConnectStep();
}

void ClientSocket::ConnectStep() {
  switch (m_fields.State()) {
    case ClientSocketState::Resolved:
      CreateAndSelect();
      if (m_fields.State() == ClientSocketState::Created) {
        StartConnect();
      }
      return;
    case ClientSocketState::Created:
      StartConnect();
      return;
    case ClientSocketState::Idle:  // the resolver thread must provide an endpoint first
    case ClientSocketState::Connecting:
    case ClientSocketState::Connected:
      return;
  }
}

void ClientSocket::CreateAndSelect() {
  if (!Create(kAllEvents)) {
    m_fields.SetLastError(LastSocketError());
    return;
  }
  if (!AsyncSelect(kFdConnect | kFdClose)) {
    m_fields.SetLastError(LastSocketError());
    // The next step creates a new handle; this one would only leak.
    Close();
    return;
  }
  m_fields.SetLastError(0);
  m_fields.SetState(ClientSocketState::Created);
}

void ClientSocket::StartConnect() {
  if (Connect(m_fields.Endpoint())) {
    return;  // connected at once; the connect notification decides
  }
  const uint32_t error = LastSocketError();
  if (error == kWsaEWouldBlock) {
    m_fields.SetState(ClientSocketState::Connecting);
  } else {
    m_fields.SetLastError(error);  // stays Created: the next sweep connects again
  }
}

void ClientSocket::CloseToIdle() {
  Close();
  m_fields.SetState(ClientSocketState::Idle);
}

void ClientSocket::OnConnect(int errorCode) {
  const ClientSocketState state = m_fields.State();
  if (state != ClientSocketState::Created && state != ClientSocketState::Connecting) {
    return;
  }
  m_fields.SetLastError(static_cast<uint32_t>(errorCode));
  m_fields.SetState(errorCode == 0 ? ClientSocketState::Connected : ClientSocketState::Created);
}

void ClientSocket::OnClose(int) {
  // The last error stays (0 after a connection that was up); the resolver
  // thread resolves the address again and the next sweep reconnects.
  CloseToIdle();
}

void ClientSocket::OnReceive(int) {
  // Panels send nothing the system uses; the next broadcast rebuilds the buffer.
  (void)Receive(&m_receiveBuffer, static_cast<int>(kStatePacketSize));
}
