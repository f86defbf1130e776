/*
 * A QDialog built from a DialogTemplate, whose controls report to overridable hooks in the manner
 * of window messages. The constructor fixes font, frame, caption and size. Create builds the
 * controls once through the overridable CreateControl. It keeps them in template order in m_order,
 * with m_indexOf mapping a widget to its index and m_styles holding its current style bits, and
 * then calls OnInitDialog. Each control's ControlNotifier signal is routed to OnNotify or
 * OnCommand. Enter, Esc, the close box, accept and reject all become commands or OnOK and
 * OnCancel. EndDialog records the result that DoModal returns after exec, SetTimer drives OnTimer
 * through one QTimer per id, and DestroyWindow lets Create build again.
 */
#include "platform/ui/dialog_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>

#include "platform/ui/ansi_text.h"
#include "platform/ui/control_notifier.h"
#include "platform/ui/controls.h"
#include "platform/ui/notify_codes.h"
#include "platform/ui/window_message.h"

namespace {

// The shortest window timer period; shorter requests are raised to it, as the
// original platform does.
constexpr int kMinimumTimerMs = 10;

}  // namespace

DialogWindow::DialogWindow(const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent),
      m_template(dialogTemplate),
      m_font(TemplateFont(dialogTemplate)),
      m_units(m_font) {
  setFont(m_font);
  setWindowFlags(TemplateWindowFlags(m_template.style));
  setWindowTitle(AnsiToQString(m_template.caption));
  // The fixed size is the template's cx and cy converted with the dialog font's units.
  setFixedSize(DialogUnitsToPixels(QRect(0, 0, m_template.cx, m_template.cy)).size());
}

DialogWindow::~DialogWindow() {
  // The controls outlive this part of the object (QWidget deletes them later);
  // none of their signals may reach the routing point from here on.
  for (QWidget* control : m_order) DisconnectControl(control);
  for (QTimer* timer : std::as_const(m_timers)) timer->stop();
}

bool DialogWindow::Create() {
  // A second Create while controls exist does nothing and reports false.
  if (m_created) return false;
  BuildControls();
  // Set before OnInitDialog, so a DestroyWindow called from that hook does tear the controls down.
  m_created = true;
  if (OnInitDialog()) {
    for (QWidget* control : m_order) {
      // The focus goes to the first control in template order whose current style bits have the
      // tab stop and that is enabled and not hidden. isHidden is used because the dialog is not
      // yet shown, so isVisible would be false for every control. Returning false from
      // OnInitDialog leaves the focus where the hook put it.
      if ((ControlStyleBits(control) & ControlStyle::kTabStop) && control->isEnabled() &&
          !control->isHidden()) {
        control->setFocus(Qt::TabFocusReason);
        break;
      }
    }
  }
  return true;
}

int DialogWindow::DoModal() {
  // Reset on each call, so a result from an earlier run is never returned.
  m_ending = false;
  m_result = IDCANCEL;
  if (!m_created) Create();
  // OnInitDialog may already have ended the dialog.
  if (!m_ending) exec();
  // If EndDialog never ran, exec ending counts as Cancel.
  return m_ending ? m_result : IDCANCEL;
}

void DialogWindow::EndDialog(int result) {
  // Both are set before the window goes: DoModal reads them after exec, and closeEvent accepts a
  // close once m_ending is set.
  m_result = result;
  m_ending = true;
  if (m_template.style & DialogStyle::kChild)
    hide();
  else
    QDialog::done(result);
}

QWidget* DialogWindow::Control(int id) const {
  // The search runs in template order and the first match wins, so with repeated ids such as 0 or
  // -1 only the first control is found. After DestroyWindow, m_order is empty and every lookup
  // gives nullptr.
  for (std::size_t i = 0; i < m_order.size(); ++i)
    if (m_template.controls[i].id == id) return m_order[i];
  return nullptr;
}

QWidget* DialogWindow::RequireControl(int id) const {
  QWidget* control = Control(id);
  if (control == nullptr) qFatal("dialog %d has no control with id %d", m_template.id, id);
  return control;
}

int DialogWindow::ControlId(const QWidget* control) const {
  const ControlTemplate* info = ControlInfo(control);
  // An unknown widget gives 0, the same as a template id of 0.
  return info ? info->id : 0;
}

QWidget* DialogWindow::NextSibling(const QWidget* control) const {
  const auto it = m_indexOf.constFind(control);
  if (it == m_indexOf.cend()) return nullptr;
  const std::size_t next = static_cast<std::size_t>(*it) + 1;
  return next < m_order.size() ? m_order[next] : nullptr;
}

const ControlTemplate* DialogWindow::ControlInfo(const QWidget* control) const {
  const auto it = m_indexOf.constFind(control);
  // The pointer points into the template's control span, so it stays valid only as long as that
  // storage does.
  return it == m_indexOf.cend() ? nullptr : &m_template.controls[static_cast<std::size_t>(*it)];
}

uint32_t DialogWindow::ControlStyleBits(const QWidget* control) const {
  const auto it = m_indexOf.constFind(control);
  // These are the current bits, which differ from the template's once AddControlStyle has added
  // some.
  return it == m_indexOf.cend() ? 0 : m_styles[static_cast<std::size_t>(*it)];
}

void DialogWindow::AddControlStyle(QWidget* control, uint32_t bits) {
  const auto it = m_indexOf.constFind(control);
  if (it == m_indexOf.cend()) return;
  // Bits are only ever added; nothing here clears a style.
  m_styles[static_cast<std::size_t>(*it)] |= bits;
  // The styles that change a control's behaviour take effect at once.
  if (auto* edit = qobject_cast<EditControl*>(control)) {
    if (bits & ControlStyle::kDigitsOnly) edit->SetDigitsOnly(true);
    if (bits & ControlStyle::kUpperCase) edit->SetUpperCase(true);
    if (bits & ControlStyle::kReadOnly) edit->setReadOnly(true);
  }
  if (auto* label = qobject_cast<StaticControl*>(control)) {
    if (bits & ControlStyle::kNotify) label->SetNotifyStyle(true);
  }
  if (bits & ControlStyle::kTabStop) control->setFocusPolicy(Qt::StrongFocus);
  if (bits & ControlStyle::kDisabled) control->setEnabled(false);
  if (bits & ControlStyle::kHidden) control->hide();
  // A new group bit can split or start radio groups, so all of them are formed again.
  if (bits & ControlStyle::kGroup) FormRadioGroups();
}

bool DialogWindow::IsRadioButton(const QWidget* control) const {
  return qobject_cast<const QRadioButton*>(control) != nullptr;
}

QRect DialogWindow::DialogUnitsToPixels(const QRect& units) const {
  return m_units.ToPixels(units);
}

// The dialog font's matched pixel size, negated.
int DialogWindow::DialogFontHeight() const { return -QFontInfo(m_font).pixelSize(); }

// Moves along Qt's focus chain, which ChainTabOrder has set to template order.
void DialogWindow::NextDialogControl() { focusNextChild(); }

void DialogWindow::DestroyWindow() {
  // Before Create, and after an earlier DestroyWindow, there is nothing to tear down.
  if (!m_created) return;
  hide();
  for (QTimer* timer : std::as_const(m_timers)) timer->stop();
  for (QWidget* control : m_order) {
    DisconnectControl(control);
    control->hide();
    // deleteLater means a control whose own signal led here is not deleted inside that call.
    control->deleteLater();
  }
  m_order.clear();
  m_indexOf.clear();
  m_styles.clear();
  m_radioGroups.clear();
  m_defaultButton = nullptr;
  // Timers stay, stopped, and SetTimer reuses them by id after the next Create.
  m_created = false;
}

bool DialogWindow::ReplaceControl(int id, QWidget* replacement) {
  QWidget* old = Control(id);
  // An unknown id, a null replacement or the same widget leaves everything unchanged and returns
  // false.
  if (old == nullptr || replacement == nullptr || replacement == old) return false;
  const int index = m_indexOf.value(old);
  if (replacement->parentWidget() != this) replacement->setParent(this);
  DisconnectControl(old);
  m_indexOf.remove(old);
  m_indexOf.insert(replacement, index);
  // The replacement takes the old index, so its id, style bits, stacking and Tab place carry over.
  // It is not placed, so it keeps its own geometry.
  m_order[static_cast<std::size_t>(index)] = replacement;
  if (m_defaultButton == old) m_defaultButton = nullptr;
  // The place's notify style goes with it to a static that takes it over.
  if (auto* label = qobject_cast<StaticControl*>(replacement))
    label->SetNotifyStyle(m_styles[static_cast<std::size_t>(index)] & ControlStyle::kNotify);
  ConnectNotifications(replacement, id);
  old->hide();
  old->deleteLater();
  // Stacking, Tab order and radio groups are rebuilt because the widget at this index has changed.
  StackInWindowOrder(m_order);
  ChainTabOrder(m_order);
  FormRadioGroups();
  return true;
}

void DialogWindow::SetTimer(int id, int milliseconds) {
  // One timer per id, made on first use; calling again restarts it with the new period.
  QTimer*& timer = m_timers[id];
  if (timer == nullptr) {
    timer = new QTimer(this);
    // Qt's default coarse timer may fire up to 5 % late or early; the panels
    // expect their packets at a steady period, so window timers keep to the
    // millisecond.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
  }
  // Periods below the minimum are raised to it: SetTimer(1, 0) fires every 10 ms.
  timer->start(std::max(milliseconds, kMinimumTimerMs));
}

void DialogWindow::KillTimer(int id) {
  // An unknown id does nothing; a stopped timer is kept for reuse.
  if (QTimer* timer = m_timers.value(id)) timer->stop();
}

bool DialogWindow::IsTimerActive(int id) const {
  const QTimer* timer = m_timers.value(id);
  return timer != nullptr && timer->isActive();
}

QWidget* DialogWindow::CreateControl(const ControlTemplate& entry, QWidget* parent) {
  return CreateTemplateControl(entry, parent);
}

bool DialogWindow::OnInitDialog() { return true; }

bool DialogWindow::OnCommand(int id, int code, QWidget* /*control*/) {
  // Only clicks on IDOK and IDCANCEL are handled here; false lets an override fall back to its own
  // handling.
  if (code != BN_CLICKED) return false;
  if (id == IDOK) {
    OnOK();
    return true;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return true;
  }
  return false;
}

bool DialogWindow::OnNotify(int /*id*/, int /*code*/, QWidget* /*control*/) { return false; }

bool DialogWindow::OnWndMsg(uint32_t /*message*/, quintptr /*wParam*/, qintptr /*lParam*/,
                            qintptr* /*result*/) {
  return false;
}

void DialogWindow::OnOK() { EndDialog(IDOK); }

void DialogWindow::OnCancel() { EndDialog(IDCANCEL); }

void DialogWindow::OnTimer(int /*id*/) {}

bool DialogWindow::event(QEvent* e) {
  if (e->type() == WindowMessageEvent::Type()) {
    auto* message = static_cast<WindowMessageEvent*>(e);
    qintptr result = 0;
    // The event is always consumed; its result is set only when OnWndMsg reports that it handled
    // the message.
    if (OnWndMsg(message->Message(), message->WParam(), message->LParam(), &result))
      message->SetResult(result);
    return true;
  }
  return QDialog::event(e);
}

void DialogWindow::keyPressEvent(QKeyEvent* e) {
  // A page leaves Enter and Esc to the window it lives in.
  if (m_template.style & DialogStyle::kChild) {
    QWidget::keyPressEvent(e);
    return;
  }
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      e->accept();
      QPointer<QPushButton> button = m_defaultButton;
      // A disabled default button cannot be pressed, not even by Enter.
      if (button && !button->isEnabled()) {
        QApplication::beep();
        return;
      }
      // Without a default button, Enter is a click on IDOK.
      OnCommand(button ? ControlId(button) : IDOK, BN_CLICKED, button);
      return;
    }
    case Qt::Key_Escape:
      e->accept();
      OnCommand(IDCANCEL, BN_CLICKED, nullptr);
      return;
    default:
      // Not QDialog's: its Enter and Esc handling would close the dialog
      // behind the routing point.
      QWidget::keyPressEvent(e);
  }
}

void DialogWindow::closeEvent(QCloseEvent* e) {
  if ((m_template.style & DialogStyle::kChild) || m_ending) {
    e->accept();
    return;
  }
  // The close box is a Cancel command; the window closes only if the
  // command's handler ends the dialog.
  e->ignore();
  OnCommand(IDCANCEL, BN_CLICKED, nullptr);
  // If the Cancel handler did not end the dialog, the close stays ignored and the window stays
  // open.
  if (m_ending) e->accept();
}

// QDialog's own paths to reject and accept also pass through OnCancel and OnOK, so overrides see
// them.
void DialogWindow::reject() { OnCancel(); }

void DialogWindow::accept() { OnOK(); }

void DialogWindow::BuildControls() {
  const std::size_t count = m_template.controls.size();
  m_order.reserve(count);
  m_styles.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const ControlTemplate& entry = m_template.controls[i];
    QWidget* control = CreateControl(entry, this);
    if (control == nullptr)
      qFatal("dialog %d: no control created for id %d", m_template.id, entry.id);
    // An override may have made its control with another parent; every control must be a child of
    // the dialog.
    if (control->parentWidget() != this) control->setParent(this);
    PlaceControl(control, entry, m_units);
    m_indexOf.insert(control, static_cast<int>(i));
    m_order.push_back(control);
    m_styles.push_back(entry.style);
    if (entry.kind == ControlKind::DefPushButton && m_defaultButton == nullptr)
      m_defaultButton = qobject_cast<QPushButton*>(control);
    ConnectNotifications(control, entry.id);
  }
  // These need the complete order, so they run once after the loop.
  StackInWindowOrder(m_order);
  ChainTabOrder(m_order);
  FormRadioGroups();
}

void DialogWindow::ConnectNotifications(QWidget* control, int id) {
  // The filter lets eventFilter handle the arrow keys inside radio groups.
  if (auto* radio = qobject_cast<RadioButtonControl*>(control)) radio->installEventFilter(this);
  if (ControlNotifier* notifier = ControlNotifier::Of(control)) {
    connect(notifier, &ControlNotifier::notified, this,
            [this, id, control](int code) { RouteNotification(id, code, control); });
  }
}

void DialogWindow::DisconnectControl(QWidget* control) {
  control->removeEventFilter(this);
  // Drops the event filter, any connections from the control to the dialog, and those from its
  // notifier.
  QObject::disconnect(control, nullptr, this, nullptr);
  if (ControlNotifier* notifier = ControlNotifier::Of(control))
    QObject::disconnect(notifier, nullptr, this, nullptr);
}

void DialogWindow::RouteNotification(int id, int code, QWidget* control) {
  if (IsNotifyCode(code))
    OnNotify(id, code, control);
  else
    OnCommand(id, code, control);
}

void DialogWindow::FormRadioGroups() {
  m_radioGroups.clear();
  // A group runs from a control with the group style to the control before
  // the next one with it; the radio buttons in it form one radio group.
  RadioButtonGroup* group = nullptr;
  for (std::size_t i = 0; i < m_order.size(); ++i) {
    // Any control with the group bit ends a group, even one that is not a radio button. For
    // R1(group), R2, Edit(group), R3 the groups are {R1, R2} and {R3}; for R1(group), Edit, R2
    // there is one group.
    if (m_styles[i] & ControlStyle::kGroup) group = nullptr;
    auto* radio = qobject_cast<RadioButtonControl*>(m_order[i]);
    if (radio == nullptr) continue;
    // A radio button before any group bit starts a group of its own.
    if (group == nullptr)
      group = m_radioGroups.emplace_back(std::make_unique<RadioButtonGroup>()).get();
    group->AddButton(radio);
  }
}

bool DialogWindow::MoveInRadioGroup(RadioButtonControl* from, bool forward) {
  RadioButtonGroup* group = from->Group();
  if (RadioButtonControl* next = group ? group->Neighbour(from, forward) : nullptr) {
    next->setFocus(Qt::TabFocusReason);
    // click() checks the button and sends its click as a normal notification.
    next->click();
  }
  // The arrow key is consumed even when no neighbour exists, so it never leaves the group.
  return true;
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* radio = qobject_cast<RadioButtonControl*>(watched);
    const int key = static_cast<QKeyEvent*>(e)->key();
    // Only radio buttons the dialog still holds get the arrow keys; everything else goes to
    // QDialog.
    if (radio != nullptr && m_indexOf.contains(radio)) {
      if (key == Qt::Key_Down || key == Qt::Key_Right) return MoveInRadioGroup(radio, true);
      if (key == Qt::Key_Up || key == Qt::Key_Left) return MoveInRadioGroup(radio, false);
    }
  }
  return QDialog::eventFilter(watched, e);
}
