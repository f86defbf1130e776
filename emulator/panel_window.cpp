#include "emulator/panel_window.h"

#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <utility>

namespace {

constexpr int kRateIntervalMs = 1000;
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

QFont BoardFont(int pointSize, bool fixed) {
  QFont font = fixed ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
  font.setPointSize(pointSize);
  font.setBold(true);
  return font;
}

QString Plural(int64_t count, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

}  // namespace

PanelWindow::PanelWindow(RateSampling sampling, QWidget* parent)
    : QWidget(parent), m_server(new QTcpServer(this)) {
  setWindowTitle(QStringLiteral("Kelvo panel"));
  QPalette board = palette();
  board.setColor(QPalette::Window, QColor(0x10, 0x10, 0x10));
  board.setColor(QPalette::WindowText, Qt::white);
  setPalette(board);
  setAutoFillBackground(true);

  m_team1 = MakeLabel(this, "team1", BoardFont(28, false), "#f0f0f0");
  m_team2 = MakeLabel(this, "team2", BoardFont(28, false), "#f0f0f0");
  m_score1 = MakeLabel(this, "score1", BoardFont(96, true), "#ffb000");
  m_score2 = MakeLabel(this, "score2", BoardFont(96, true), "#ffb000");
  m_clock = MakeLabel(this, "clock", BoardFont(120, true), "#ff3030");
  m_listenError = MakeLabel(this, "listenError", BoardFont(14, false), "#ff6060");
  m_listenError->setWordWrap(true);
  m_listenError->hide();
  m_status = MakeLabel(this, "status", QFont(), "#a0a0a0");

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(32, 24, 32, 12);
  grid->setHorizontalSpacing(48);
  grid->addWidget(m_team1, 0, 0);
  grid->addWidget(m_team2, 0, 1);
  grid->addWidget(m_score1, 1, 0);
  grid->addWidget(m_score2, 1, 1);
  grid->addWidget(m_clock, 2, 0, 1, 2);
  grid->addWidget(m_listenError, 3, 0, 1, 2);
  grid->addWidget(m_status, 4, 0, 1, 2);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);

  m_score1->setText(QStringLiteral("-"));
  m_score2->setText(QStringLiteral("-"));
  m_clock->setText(QStringLiteral("--:--"));

  connect(m_server, &QTcpServer::newConnection, this, &PanelWindow::OnNewConnection);
  if (sampling == RateSampling::EverySecond) {
    auto* rateTimer = new QTimer(this);
    connect(rateTimer, &QTimer::timeout, this, &PanelWindow::SamplePacketRate);
    rateTimer->start(kRateIntervalMs);
  }
  UpdateStatus();
}

PanelWindow::~PanelWindow() {
  // The sockets die with the server, a child that outlives this part of the
  // object; a close they report on the way must not reach the half-destroyed
  // window.
  for (const auto& connection : m_connections) connection.first->disconnect(this);
  m_server->disconnect(this);
}

QString PanelWindow::Listen(const QHostAddress& address, uint16_t port) {
  if (m_server->listen(address, port)) {
    m_listenError->hide();
    UpdateStatus();
    return {};
  }
  QString why = QStringLiteral("Cannot listen on %1 port %2 (%3).")
                    .arg(address.toString())
                    .arg(port)
                    .arg(m_server->errorString());
  const QAbstractSocket::SocketError error = m_server->serverError();
  if (port < 1024 && error == QAbstractSocket::SocketAccessError)
    why += QStringLiteral(" Ports below 1024 need administrator rights.");
  if (error == QAbstractSocket::AddressInUseError || error == QAbstractSocket::SocketAccessError) {
    const int first = port < 1024 ? kUnprivilegedPort : port + 1;
    if (const uint16_t free = FreePortFrom(address, first); free != 0)
      why += QStringLiteral(" Try a free port, such as --port %1.").arg(free);
  }
  m_listenError->setText(why);
  m_listenError->show();
  UpdateStatus();
  return why;
}

uint16_t PanelWindow::ServerPort() const { return m_server->serverPort(); }

void PanelWindow::SamplePacketRate() {
  m_packetRate = std::exchange(m_packetsSinceSample, 0);
  UpdateStatus();
}

void PanelWindow::OnNewConnection() {
  while (QTcpSocket* socket = m_server->nextPendingConnection()) {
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
  for (const PacketBytes& packet : packets) OnPacket(packet);
  if (!packets.empty()) UpdateStatus();
}

void PanelWindow::OnDisconnected(QTcpSocket* socket) {
  if (m_connections.erase(socket) == 0) return;
  socket->deleteLater();
  UpdateStatus();
}

void PanelWindow::OnPacket(const PacketBytes& packet) {
  ++m_packetsSinceSample;
  const DecodedPacket decoded = DecodePacket(packet);
  if (decoded.kind != kStatePacketKind) {
    ++m_unknownKinds;
    return;
  }
  ShowTexts(MakePanelTexts(decoded));
}

void PanelWindow::ShowTexts(const PanelTexts& texts) {
  m_havePacket = true;
  m_running = texts.running;
  m_team1->setText(texts.team1);
  m_team2->setText(texts.team2);
  m_score1->setText(texts.score1);
  m_score2->setText(texts.score2);
  m_clock->setText(texts.clock);
}

void PanelWindow::UpdateStatus() {
  QStringList parts;
  parts << (!m_havePacket ? QStringLiteral("No packet yet")
            : m_running   ? QStringLiteral("Running")
                          : QStringLiteral("Stopped"));
  if (m_server->isListening())
    parts << QStringLiteral("listening on %1 port %2")
                 .arg(m_server->serverAddress().toString())
                 .arg(m_server->serverPort());
  else
    parts << QStringLiteral("not listening");
  parts << Plural(ConnectionCount(), "connection", "connections");
  parts << QStringLiteral("%1 packets/s").arg(m_packetRate);
  parts << QStringLiteral("unknown kind: %1").arg(m_unknownKinds);
  m_status->setText(parts.join(QStringLiteral("  ·  ")));
}
