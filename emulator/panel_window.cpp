#include "emulator/panel_window.h"

#include <QAction>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "emulator/panel_display.h"

namespace {

constexpr int kRateIntervalMs = 1000;
// Often enough that the seconds of "No signal" count evenly.
constexpr int kSignalCheckIntervalMs = 250;
// Where suggestions for a port that needs rights start: free of rights and
// easy to type.
constexpr uint16_t kUnprivilegedPort = 7000;
constexpr int kPortsToTry = 100;

// A port to suggest in place of one that could not be listened on: the first
// one from `first` on that can be listened on at the same address now, or one
// the system picks when none of those is free.
uint16_t FreePortFrom(const QHostAddress& address, int first) {
  QTcpServer probe;
  for (int i = 0; i < kPortsToTry; ++i) {
    const int candidate = first + i;
    if (candidate > 65535) break;
    if (probe.listen(address, static_cast<uint16_t>(candidate)))
      return static_cast<uint16_t>(candidate);
  }
  return probe.listen(address, 0) ? probe.serverPort() : 0;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QFont& font, const char* colour) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
  return label;
}

QString Plural(int64_t count, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

}  // namespace

PanelWindow::PanelWindow(RateSampling sampling, QWidget* parent)
    : QWidget(parent),
      m_display(new PanelDisplay(this)),
      m_now([] { return std::chrono::steady_clock::now(); }) {
  setWindowTitle(QStringLiteral("Kelvo panel"));
  QPalette board = palette();
  board.setColor(QPalette::Window, QColor(0x10, 0x10, 0x10));
  board.setColor(QPalette::WindowText, Qt::white);
  setPalette(board);
  setAutoFillBackground(true);

  QFont errorFont;
  errorFont.setPointSize(14);
  errorFont.setBold(true);
  m_listenError = MakeLabel(this, "listenError", errorFont, "#ff6060");
  m_listenError->setWordWrap(true);
  m_listenError->hide();
  m_status = MakeLabel(this, "status", QFont(), "#a0a0a0");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(m_display, 1);
  layout->addWidget(m_listenError);
  layout->addWidget(m_status);

  // The window's own keys: there is no field to type into, and a full-screen
  // board has no title bar to leave it by.
  auto* fullScreen = new QAction(this);
  fullScreen->setShortcut(QKeySequence(Qt::Key_F11));
  connect(fullScreen, &QAction::triggered, this, &PanelWindow::ToggleFullScreen);
  auto* leaveFullScreen = new QAction(this);
  leaveFullScreen->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(leaveFullScreen, &QAction::triggered, this, [this] {
    if (isFullScreen()) ToggleFullScreen();
  });
  addActions({fullScreen, leaveFullScreen});

  if (sampling == RateSampling::EverySecond) {
    auto* rateTimer = new QTimer(this);
    connect(rateTimer, &QTimer::timeout, this, &PanelWindow::SamplePacketRate);
    rateTimer->start(kRateIntervalMs);
    auto* signalTimer = new QTimer(this);
    connect(signalTimer, &QTimer::timeout, this, &PanelWindow::CheckSignal);
    signalTimer->start(kSignalCheckIntervalMs);
  }
  UpdateStatus();
}

PanelWindow::~PanelWindow() {
  // The sockets die with their servers, children that outlive this part of
  // the object; a close they report on the way must not reach the
  // half-destroyed window.
  for (const auto& connection : m_connections) connection.first->disconnect(this);
  for (QTcpServer* server : m_servers) server->disconnect(this);
}

QString PanelWindow::Listen(const QHostAddress& address, const std::vector<uint16_t>& ports) {
  // Every port is listened on before any failure is explained, so a port
  // suggested in place of a taken one is never one of the list.
  struct Failure {
    uint16_t port;
    QString error;
    QAbstractSocket::SocketError code;
  };
  std::vector<Failure> failures;
  for (const uint16_t port : ports) {
    auto* server = new QTcpServer(this);
    if (!server->listen(address, port)) {
      failures.push_back({port, server->errorString(), server->serverError()});
      delete server;
      continue;
    }
    connect(server, &QTcpServer::newConnection, this, [this, server] { OnNewConnection(server); });
    m_servers.push_back(server);
  }

  QStringList whys;
  for (const Failure& failure : failures) {
    QString why = QStringLiteral("Cannot listen on %1 port %2 (%3).")
                      .arg(address.toString())
                      .arg(failure.port)
                      .arg(failure.error);
    if (failure.port < 1024 && failure.code == QAbstractSocket::SocketAccessError)
      why += QStringLiteral(" Ports below 1024 need administrator rights.");
    if (failure.code == QAbstractSocket::AddressInUseError ||
        failure.code == QAbstractSocket::SocketAccessError) {
      const int first = failure.port < 1024 ? kUnprivilegedPort : failure.port + 1;
      if (const uint16_t free = FreePortFrom(address, first); free != 0)
        why += QStringLiteral(" Try a free port, such as --port %1.").arg(free);
    }
    whys << why;
  }
  const QString why = whys.join(QLatin1Char(' '));
  m_listenError->setText(why);
  m_listenError->setVisible(!why.isEmpty());
  UpdateStatus();
  return why;
}

std::vector<uint16_t> PanelWindow::ServerPorts() const {
  std::vector<uint16_t> ports;
  for (const QTcpServer* server : m_servers) ports.push_back(server->serverPort());
  return ports;
}

uint16_t PanelWindow::ServerPort() const {
  return m_servers.empty() ? 0 : m_servers.front()->serverPort();
}

void PanelWindow::SamplePacketRate() {
  m_packetRate = std::exchange(m_packetsSinceSample, 0);
  UpdateStatus();
}

void PanelWindow::CheckSignal() {
  if (!m_lastPacketAt) return;
  const auto silence = m_now() - *m_lastPacketAt;
  std::optional<int64_t> seconds;
  if (silence >= kNoSignalAfter)
    seconds = std::chrono::duration_cast<std::chrono::seconds>(silence).count();
  if (seconds == m_display->NoSignalSeconds()) return;
  m_display->ShowNoSignal(seconds);
  UpdateStatus();
}

void PanelWindow::SetTimeSource(TimeSource now) { m_now = std::move(now); }

void PanelWindow::ToggleFullScreen() { setWindowState(windowState() ^ Qt::WindowFullScreen); }

void PanelWindow::OnNewConnection(QTcpServer* server) {
  while (QTcpSocket* socket = server->nextPendingConnection()) {
    m_connections.emplace(socket, PacketAssembler{});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { OnDisconnected(socket); });
    // Bytes may have arrived before the connections above were made.
    if (socket->bytesAvailable() > 0) OnReadyRead(socket);
  }
  UpdateStatus();
}

void PanelWindow::OnReadyRead(QTcpSocket* socket) {
  const auto found = m_connections.find(socket);
  if (found == m_connections.end()) return;
  const QByteArray bytes = socket->readAll();
  const auto packets =
      found->second.Append(reinterpret_cast<const unsigned char*>(bytes.constData()),
                           static_cast<std::size_t>(bytes.size()));
  for (const PacketBytes& packet : packets) OnPacket(packet, socket->localPort());
  if (!packets.empty()) UpdateStatus();
}

void PanelWindow::OnDisconnected(QTcpSocket* socket) {
  if (m_connections.erase(socket) == 0) return;
  socket->deleteLater();
  UpdateStatus();
}

void PanelWindow::OnPacket(const PacketBytes& packet, uint16_t port) {
  ++m_packetsSinceSample;
  // Any whole packet is a signal, even one of a kind the board does not show.
  m_lastPacketAt = m_now();
  m_newestPort = port;
  m_display->ShowNoSignal(std::nullopt);
  if (!m_display->ShowPacket(packet)) ++m_unknownKinds;
  if (m_packetObserver) m_packetObserver(packet);
}

QString PanelWindow::ListeningText() const {
  if (m_servers.empty()) return QStringLiteral("not listening");
  QStringList ports;
  for (const uint16_t port : ServerPorts()) ports << QString::number(port);
  return QStringLiteral("listening on %1 %2 %3")
      .arg(m_servers.front()->serverAddress().toString(),
           QLatin1String(ports.size() == 1 ? "port" : "ports"), ports.join(QStringLiteral(", ")));
}

void PanelWindow::UpdateStatus() {
  const auto& texts = m_display->Texts();
  const std::optional<int64_t> noSignal = m_display->NoSignalSeconds();
  QStringList parts;
  parts << (noSignal         ? QStringLiteral("No signal for %1 s").arg(*noSignal)
            : !texts         ? QStringLiteral("No packet yet")
            : texts->running ? QStringLiteral("Running")
                             : QStringLiteral("Stopped"));
  parts << ListeningText();
  if (m_servers.size() > 1 && m_newestPort != 0)
    parts << QStringLiteral("newest from port %1").arg(m_newestPort);
  parts << Plural(ConnectionCount(), "connection", "connections");
  parts << QStringLiteral("%1 packets/s").arg(m_packetRate);
  parts << QStringLiteral("unknown kind: %1").arg(m_unknownKinds);
  m_status->setText(parts.join(QStringLiteral("  ·  ")));
}
