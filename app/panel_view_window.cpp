#include "app/panel_view_window.h"

#include <QVBoxLayout>
#include <cstring>

#include "emulator/panel_display.h"
#include "panel/panel_link.h"

namespace {

constexpr int kInitialWidth = 640;
constexpr int kInitialHeight = 360;

}  // namespace

PanelViewWindow::PanelViewWindow(PanelLink& link, QWidget* parent)
    : QWidget(parent, Qt::Window), m_link(link), m_display(new PanelDisplay(this)) {
  setWindowTitle(QStringLiteral("Panel view"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_display);
  resize(kInitialWidth, kInitialHeight);
}

PanelViewWindow::~PanelViewWindow() {
  if (isVisible()) m_link.SetPacketObserver(nullptr);
}

void PanelViewWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The last packet sent stands until the next broadcast; before the first
  // one the buffer holds no packet of kind 1 and the board shows dashes.
  ShowPacket(m_link.Packet());
  m_link.SetPacketObserver([this](const StatePacket& packet) { ShowPacket(packet); });
}

void PanelViewWindow::hideEvent(QHideEvent* event) {
  m_link.SetPacketObserver(nullptr);
  QWidget::hideEvent(event);
}

void PanelViewWindow::ShowPacket(const StatePacket& packet) {
  PacketBytes bytes;
  static_assert(sizeof bytes == sizeof packet);
  std::memcpy(bytes.data(), &packet, bytes.size());
  m_display->ShowPacket(bytes);
}
