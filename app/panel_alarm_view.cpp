/*
 * Shows panel-link alarms in a bold red line below the Score frame and drives the icon's blink
 * phase. Poll and Acknowledge both send their changes through m_watch, log each resulting event
 * via Report, then redraw through ShowAlarms. ShowAlarms rebuilds the line from the watch's active
 * alarms alone. The blink timer flips m_redPhase every half period and tells the owner through
 * iconChanged. IconTip supplies the matching hint, including the acknowledge key when one is set.
 */
#include "app/panel_alarm_view.h"

#include <QFont>
#include <QFontMetrics>
#include <QPalette>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <string>

#include "app/match_safety.h"
#include "journal/event_texts.h"
#include "match/match_clock.h"
#include "panel/panel_config.h"
#include "panel/panel_link.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_window.h"

namespace {

// The strip below the Score frame that the template leaves free, in dialog
// units: the line moves no control of the template.
const QRect kLineUnits(5, 131, 320, 9);
// Half a blink: the icon is red this long, then its usual self this long.
constexpr int kBlinkHalfMs = 500;

// Raised, and any value outside the switch, both map to the Raised log kind.
PanelAlarmLog LogKind(PanelAlarmChange change) {
  switch (change) {
    case PanelAlarmChange::Back:
      return PanelAlarmLog::Back;
    case PanelAlarmChange::Acknowledged:
      return PanelAlarmLog::Acknowledged;
    case PanelAlarmChange::Unconfigured:
      return PanelAlarmLog::Unconfigured;
    case PanelAlarmChange::Raised:
      break;
  }
  return PanelAlarmLog::Raised;
}

}  // namespace

PanelAlarmView::PanelAlarmView(DialogWindow& window, const PanelLink& link,
                               const PanelConfig& config, const ClockSource& clock,
                               std::function<void()> iconChanged)
    : m_link(link), m_config(config), m_clock(clock), m_iconChanged(std::move(iconChanged)) {
  m_line = new StaticControl(&window);
  // The strip is given in dialog units and converted by the window, so it scales the same way as
  // the dialog's own layout.
  m_line->setGeometry(window.DialogUnitsToPixels(kLineUnits));
  QFont font = m_line->font();
  font.setBold(true);
  m_line->setFont(font);
  QPalette palette = m_line->palette();
  palette.setColor(QPalette::WindowText, Qt::red);
  m_line->setPalette(palette);
  m_line->setAccessibleName(QStringLiteral("Panel alarm"));
  m_line->hide();
  QObject::connect(m_line, &StaticControl::clicked, m_line, [this] { Acknowledge(); });

  m_blink = new QTimer(&window);
  m_blink->setInterval(kBlinkHalfMs);
  // Each timeout inverts the phase, so at 500 ms per half the icon is red for 500 ms, then normal
  // for 500 ms.
  QObject::connect(m_blink, &QTimer::timeout, m_line, [this] { SetRedPhase(!m_redPhase); });
}

PanelAlarmView::~PanelAlarmView() = default;

void PanelAlarmView::SetKeyText(const QString& key) {
  m_keyText = key;
  // A redraw happens only while alarms are shown, because the line's tooltip carries the key text.
  if (Any()) ShowAlarms();
}

void PanelAlarmView::Poll(bool running) {
  const int64_t now = m_clock.NowSeconds().value_or(0);
  const std::vector<PanelAlarmEvent> events = m_watch.Update(m_link.Slots(), running, now);
  if (events.empty()) return;
  Report(events);
  ShowAlarms();
}

void PanelAlarmView::Acknowledge() {
  const std::vector<PanelAlarmEvent> events = m_watch.Acknowledge();
  if (events.empty()) return;
  Report(events);
  ShowAlarms();
}

void PanelAlarmView::Report(const std::vector<PanelAlarmEvent>& events) {
  // With no m_safety, the events are not logged, but the callers still redraw the line.
  if (m_safety == nullptr) return;
  for (const PanelAlarmEvent& event : events) {
    // The division gives the zero-based panel and the remainder the slot; both are logged
    // one-based.
    const int panel = event.socket / kSlotsPerPanel;
    const int slot = event.socket % kSlotsPerPanel;
    const PanelEntry& entry = m_config.entries[panel];
    const std::string address = AnsiToQString(entry.address, kAddressSize).toStdString();
    const std::string since = SinceText(event.downSince).toStdString();
    m_safety->LogPanelAlarm(
        {LogKind(event.change), panel + 1, slot + 1, address, SlotPort(entry, slot), since});
  }
}

QString PanelAlarmView::SlotText(int socket) const {
  const int panel = socket / kSlotsPerPanel;
  const int slot = socket % kSlotsPerPanel;
  const PanelEntry& entry = m_config.entries[panel];
  const std::string address = AnsiToQString(entry.address, kAddressSize).toStdString();
  return QString::fromStdString(
      FormatPanelSlot(panel + 1, slot + 1, address, SlotPort(entry, slot)));
}

QString PanelAlarmView::SinceText(int64_t downSince) const {
  const std::optional<LocalTime> time = SecondsToLocalTime(downSince);
  // A time that cannot be converted to local time shows as "?".
  if (!time) return QStringLiteral("?");
  return QString::asprintf("%02u:%02u:%02u", static_cast<unsigned>(time->wHour),
                           static_cast<unsigned>(time->wMinute),
                           static_cast<unsigned>(time->wSecond));
}

QString PanelAlarmView::IconTip() const {
  if (!Any()) return {};
  return m_keyText.isEmpty()
             ? QStringLiteral("Panel alarm: click to acknowledge")
             : QStringLiteral("Panel alarm: click or press %1 to acknowledge").arg(m_keyText);
}

void PanelAlarmView::ShowAlarms() {
  const std::vector<PanelAlarmEvent> active = m_watch.Active();
  if (active.empty()) {
    m_blink->stop();
    m_line->hide();
    m_line->clear();
    SetRedPhase(false);
    return;
  }
  QStringList lines;
  for (const PanelAlarmEvent& alarm : active)
    lines << QStringLiteral("Panel alarm: %1 down since %2")
                 .arg(SlotText(alarm.socket), SinceText(alarm.downSince));
  QString text = lines.front();
  // The line shows the first alarm and a count: three alarms give the first one plus " (+2 more)".
  // The tooltip lists every active alarm.
  if (lines.size() > 1) text += QStringLiteral(" (+%1 more)").arg(lines.size() - 1);
  const QFontMetrics metrics(m_line->font());
  // The text is elided in the middle to the line's fixed width, so its beginning and end stay
  // readable.
  m_line->setText(metrics.elidedText(text, Qt::ElideMiddle, m_line->width()));
  m_line->setToolTip(lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + IconTip());
  m_line->show();
  // Starting the timer only when it is idle keeps a running blink's rhythm across redraws; a new
  // blink begins in the red phase.
  if (!m_blink->isActive()) {
    SetRedPhase(true);
    m_blink->start();
  }
}

void PanelAlarmView::SetRedPhase(bool red) {
  // An unchanged phase does not call iconChanged, so stopping in ShowAlarms notifies only if the
  // icon was red.
  if (red == m_redPhase) return;
  m_redPhase = red;
  if (m_iconChanged) m_iconChanged();
}
