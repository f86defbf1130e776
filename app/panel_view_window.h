#pragma once

#include <QWidget>

#include "panel/state_packet.h"

class PanelDisplay;
class PanelLink;

// A window that draws what the panels get: the packet of each broadcast,
// taken from the link as it is sent, decoded and drawn by the same code as
// the panel emulator. It watches the link only while it is shown, so a
// closed (or minimised) view costs the broadcast nothing.
class PanelViewWindow : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PanelViewWindow)

 public:
  // `link` must outlive the window. The window takes the link's only packet
  // observer while it is shown.
  PanelViewWindow(PanelLink& link, QWidget* parent);
  ~PanelViewWindow() override;

  [[nodiscard]] const PanelDisplay& Display() const { return *m_display; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void ShowPacket(const StatePacket& packet);

  PanelLink& m_link;
  PanelDisplay* m_display = nullptr;  // child
};
