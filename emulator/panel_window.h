#pragma once

#include <QHostAddress>
#include <QString>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "emulator/panel_packet.h"

class PanelDisplay;
class QLabel;
class QTcpServer;
class QTcpSocket;

// The score board as a window: listens for the operator program's connections
// on one or more ports, reads the packets of every connection and shows the
// newest one of kind 1. After two seconds without a packet the board dims
// under "No signal". F11 toggles full screen. It only reads; nothing is ever
// written to a peer.
class PanelWindow : public QWidget {
  Q_OBJECT

 public:
  // How the packets-per-second figure and the signal are kept up to date: by
  // the window's own timers (the rate each second, the signal four times a
  // second), or only by calls of SamplePacketRate and CheckSignal (tests).
  enum class RateSampling { EverySecond, Manual };
  using TimeSource = std::function<std::chrono::steady_clock::time_point()>;
  // The time without a packet after which the board shows "No signal".
  static constexpr std::chrono::seconds kNoSignalAfter{2};

  explicit PanelWindow(RateSampling sampling = RateSampling::EverySecond,
                       QWidget* parent = nullptr);
  ~PanelWindow() override;
  Q_DISABLE_COPY_MOVE(PanelWindow)

  // Starts listening on each port. On failure the window and the returned
  // text say why, and for a port in use (or one that needs rights) name a
  // free port to try; the ports that could be listened on are listened on
  // anyway. The returned text is empty when every port is listened on.
  QString Listen(const QHostAddress& address, const std::vector<uint16_t>& ports);
  QString Listen(const QHostAddress& address, uint16_t port) {
    return Listen(address, std::vector<uint16_t>{port});
  }
  // The ports listened on (the chosen ones where asked for port 0), in the
  // order asked; ServerPort is the first of them, 0 when none.
  [[nodiscard]] std::vector<uint16_t> ServerPorts() const;
  [[nodiscard]] uint16_t ServerPort() const;

  [[nodiscard]] int ConnectionCount() const { return static_cast<int>(m_connections.size()); }
  [[nodiscard]] int64_t UnknownKindCount() const { return m_unknownKinds; }

  // Takes the packets counted since the last sample as the rate of the status
  // line.
  void SamplePacketRate();
  // Dims the board under "No signal" once no packet has come for
  // kNoSignalAfter, with the seconds since the last one; nothing before the
  // first packet.
  void CheckSignal();
  // The clock the signal is measured by (the steady clock unless replaced;
  // tests replace it before the first packet).
  void SetTimeSource(TimeSource now);
  void ToggleFullScreen();
  // Is handed every whole packet of every connection, as the board takes it.
  void SetPacketObserver(std::function<void(const PacketBytes&)> observer) {
    m_packetObserver = std::move(observer);
  }

 private:
  void OnNewConnection(QTcpServer* server);
  void OnReadyRead(QTcpSocket* socket);
  void OnDisconnected(QTcpSocket* socket);
  void OnPacket(const PacketBytes& packet, uint16_t port);
  void UpdateStatus();
  [[nodiscard]] QString ListeningText() const;

  // Children of this window, one per port listened on.
  std::vector<QTcpServer*> m_servers;
  // Each connection is its own stream, so each has its own assembler. The
  // sockets are children of their server.
  std::map<QTcpSocket*, PacketAssembler> m_connections;
  PanelDisplay* m_display = nullptr;  // children of this window
  QLabel* m_status = nullptr;
  QLabel* m_listenError = nullptr;
  TimeSource m_now;
  std::function<void(const PacketBytes&)> m_packetObserver;
  std::optional<std::chrono::steady_clock::time_point> m_lastPacketAt;
  // The port the newest packet came in on, named when several are listened on.
  uint16_t m_newestPort = 0;
  int64_t m_unknownKinds = 0;
  int64_t m_packetsSinceSample = 0;
  int64_t m_packetRate = 0;
};
