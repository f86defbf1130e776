#pragma once

#include <cstdint>

#include "panel/client_socket_fields.h"
#include "panel/state_packet.h"
#include "platform/net/async_socket.h"

// One TCP client connection to one port slot of one panel: a small state
// machine driven by the resolver thread (Idle -> Resolved), the link check's
// connect step, and the socket's connect and close notifications. Every
// operation here runs on the GUI thread; the fields shared with the resolver
// thread live in a ClientSocketFields that the link object owns.
class ClientSocket : public AsyncSocket {
 public:
  // fields: this socket's shared fields; receiveBuffer: where stray incoming
  // bytes land (the link's packet buffer). Both outlive the socket.
  ClientSocket(ClientSocketFields& fields, StatePacket& receiveBuffer);
  ~ClientSocket() override;

  // Records the panel's address text and the slot's port, then runs ConnectStep.
  void TryConnect(const char* address, uint32_t port);
  // Advances the connection by one step according to its state.
  void ConnectStep();
  // Closes any handle and hands the socket back to the resolver thread, keeping
  // the last error. Used by the close notification and by closing all sockets.
  // A packet's tail still pending is finished first or the connection is reset
  // (see AsyncSocket::Close): a panel never sees a finished stream that ends in
  // half a packet.
  void CloseToIdle();

  [[nodiscard]] ClientSocketState State() const { return m_fields.State(); }
  [[nodiscard]] uint32_t LastError() const { return m_fields.LastError(); }
  [[nodiscard]] const char* Address() const { return m_fields.Address(); }
  [[nodiscard]] uint32_t Port() const { return m_fields.Port(); }
  [[nodiscard]] ClientSocketFields& Fields() { return m_fields; }

 protected:
  void OnConnect(int errorCode) override;
  void OnClose(int errorCode) override;
  void OnReceive(int errorCode) override;

 private:
  void CreateAndSelect();
  void StartConnect();

  ClientSocketFields& m_fields;
  StatePacket& m_receiveBuffer;
};
