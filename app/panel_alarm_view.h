#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "panel/panel_alarm.h"

class ClockSource;
class DialogWindow;
class MatchSafety;
class PanelLink;
class QTimer;
class StaticControl;
struct PanelConfig;

// What the operator sees of a panel that went dark: a line in the window that
// names the slot and since when it is down, and a status icon that blinks red
// until the slot is back or the alarm is acknowledged. Polled with the display
// tick; it reads the sockets' states and never touches the link. The blink
// timer runs only while an alarm is up.
class PanelAlarmView {
 public:
  // The line is created in `window` (which owns it and the blink timer);
  // `iconChanged` is called whenever the status icon should be drawn again
  // (RedPhase changed). link, config and clock must outlive the view.
  PanelAlarmView(DialogWindow& window, const PanelLink& link, const PanelConfig& config,
                 const ClockSource& clock, std::function<void()> iconChanged);
  ~PanelAlarmView();
  PanelAlarmView(const PanelAlarmView&) = delete;
  PanelAlarmView& operator=(const PanelAlarmView&) = delete;

  // Where raised and cleared alarms are logged; none in tests without a log.
  void SetSafety(MatchSafety* safety) { m_safety = safety; }
  // The key that acknowledges, named in the tips.
  void SetKeyText(const QString& key);

  // One poll, with the display tick: raises and clears alarms as the slots go.
  void Poll(bool running);
  // The operator has seen the alarms: clears them all.
  void Acknowledge();

  [[nodiscard]] bool Any() const { return m_watch.Any(); }
  // Whether the status icon shows red now (on and off while the alarm blinks).
  [[nodiscard]] bool RedPhase() const { return m_redPhase; }
  // The status icon's tip line while an alarm is up; empty otherwise.
  [[nodiscard]] QString IconTip() const;

  [[nodiscard]] StaticControl* Line() const { return m_line; }
  [[nodiscard]] const QTimer* BlinkTimer() const { return m_blink; }

 private:
  void Report(const std::vector<PanelAlarmEvent>& events);
  // The slot's name with its address and port as configured.
  QString SlotText(int socket) const;
  QString SinceText(int64_t downSince) const;
  void ShowAlarms();
  void SetRedPhase(bool red);

  const PanelLink& m_link;
  const PanelConfig& m_config;
  const ClockSource& m_clock;
  std::function<void()> m_iconChanged;
  MatchSafety* m_safety = nullptr;  // not owned
  PanelAlarmWatch m_watch;
  QString m_keyText;
  bool m_redPhase = false;
  StaticControl* m_line = nullptr;  // child of the window
  QTimer* m_blink = nullptr;        // child of the window
};
