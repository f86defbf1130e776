#pragma once

#include <QHostAddress>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <map>

#include "emulator/panel_packet.h"

class QLabel;
class QTcpServer;
class QTcpSocket;

// The score board as a window: listens for the operator program's connections,
// reads the packets of every connection and shows the newest one of kind 1.
// It only reads; nothing is ever written to a peer.
class PanelWindow : public QWidget {
  Q_OBJECT

 public:
  // How the packets-per-second figure is refreshed: by the window's own
  // one-second timer, or only by calls of SamplePacketRate (tests).
  enum class RateSampling { EverySecond, Manual };

  explicit PanelWindow(RateSampling sampling = RateSampling::EverySecond,
                       QWidget* parent = nullptr);
  ~PanelWindow() override;
  Q_DISABLE_COPY_MOVE(PanelWindow)

  // Starts listening. On failure the window and the returned text say why,
  // and for a port in use (or one that needs rights) name a free port to try;
  // the returned text is empty on success.
  QString Listen(const QHostAddress& address, uint16_t port);
  // The port listened on (the chosen one when asked for port 0).
  [[nodiscard]] uint16_t ServerPort() const;

  [[nodiscard]] int ConnectionCount() const { return static_cast<int>(m_connections.size()); }
  [[nodiscard]] int64_t UnknownKindCount() const { return m_unknownKinds; }

  // Takes the packets counted since the last sample as the rate of the status
  // line.
  void SamplePacketRate();

 private:
  void OnNewConnection();
  void OnReadyRead(QTcpSocket* socket);
  void OnDisconnected(QTcpSocket* socket);
  void OnPacket(const PacketBytes& packet);
  void ShowTexts(const PanelTexts& texts);
  void UpdateStatus();

  QTcpServer* m_server = nullptr;  // child of this window
  // Each connection is its own stream, so each has its own assembler. The
  // sockets are children of the server.
  std::map<QTcpSocket*, PacketAssembler> m_connections;
  QLabel* m_team1 = nullptr;
  QLabel* m_team2 = nullptr;
  QLabel* m_score1 = nullptr;
  QLabel* m_score2 = nullptr;
  QLabel* m_clock = nullptr;
  QLabel* m_status = nullptr;
  QLabel* m_listenError = nullptr;
  bool m_havePacket = false;
  bool m_running = false;
  int64_t m_unknownKinds = 0;
  int64_t m_packetsSinceSample = 0;
  int64_t m_packetRate = 0;
};
