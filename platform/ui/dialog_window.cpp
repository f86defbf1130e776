#include "platform/ui/dialog_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "platform/ui/ansi_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/notify_codes.h"
#include "platform/ui/window_message.h"

namespace {

// The shortest window timer period; shorter requests are raised to it, as the
// original platform does.
constexpr int kMinimumTimerMs = 10;
// The size at which an icon static shows its icon (the platform's icon size).
constexpr int kStaticIconSize = 32;

// a * b / c rounded half away from zero, for dialog unit conversion.
int MulDiv(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

QString TemplateText(const char* text) {
  return text ? AnsiToQString(text, std::strlen(text)) : QString();
}

Qt::FocusPolicy FocusPolicyFor(uint32_t style) {
  return (style & ControlStyle::kTabStop) ? Qt::StrongFocus : Qt::ClickFocus;
}

QWidget* CreateStatic(const ControlTemplate& entry, QWidget* parent) {
  auto* label = new StaticControl(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  Qt::Alignment horizontal = Qt::AlignLeft;
  if (entry.style & ControlStyle::kCenter) horizontal = Qt::AlignHCenter;
  if (entry.style & ControlStyle::kRight) horizontal = Qt::AlignRight;
  label->setAlignment(horizontal | Qt::AlignTop);
  label->setText(TemplateText(entry.text));
  label->setFocusPolicy(Qt::NoFocus);
  return label;
}

QWidget* CreateIconStatic(const ControlTemplate& entry, QWidget* parent) {
  auto* label = new StaticControl(parent);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setFocusPolicy(Qt::NoFocus);
  SetStaticIcon(label, LoadIconResource(entry.iconId), kStaticIconSize);
  return label;
}

QWidget* CreateEdit(const ControlTemplate& entry, QWidget* parent) {
  auto* edit = new EditControl(parent);
  edit->SetDigitsOnly(entry.style & ControlStyle::kDigitsOnly);
  edit->SetUpperCase(entry.style & ControlStyle::kUpperCase);
  edit->setFrame(entry.style & ControlStyle::kBorder);
  edit->setReadOnly(entry.style & ControlStyle::kReadOnly);
  if (entry.style & ControlStyle::kPassword) edit->setEchoMode(QLineEdit::Password);
  edit->setText(TemplateText(entry.text));
  edit->setFocusPolicy(FocusPolicyFor(entry.style));
  return edit;
}

QWidget* CreateRichEdit(const ControlTemplate& entry, QWidget* parent) {
  auto* edit = new RichEditControl(parent);
  edit->setReadOnly(entry.style & ControlStyle::kReadOnly);
  edit->setPlainText(TemplateText(entry.text));
  edit->setFocusPolicy(FocusPolicyFor(entry.style));
  return edit;
}

QWidget* CreateComboBox(const ControlTemplate& entry, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  SetUpComboFromTemplate(combo, entry);
  return combo;
}

QWidget* CreateButton(const ControlTemplate& entry, QWidget* parent) {
  const QString text = TemplateText(entry.text);
  switch (entry.kind) {
    case ControlKind::CheckBox:
    case ControlKind::Check3State: {
      auto* box = new CheckBoxControl(parent);
      box->setText(text);
      box->setTristate(entry.kind == ControlKind::Check3State);
      box->setFocusPolicy(FocusPolicyFor(entry.style));
      return box;
    }
    case ControlKind::RadioButton: {
      auto* radio = new RadioButtonControl(parent);
      radio->setText(text);
      radio->setFocusPolicy(FocusPolicyFor(entry.style));
      return radio;
    }
    default: {
      auto* button = new QPushButton(text, parent);
      // Enter on a focused push button presses it, as the original platform
      // makes the focused button the default one for the moment.
      button->setAutoDefault(true);
      button->setDefault(entry.kind == ControlKind::DefPushButton);
      button->setFocusPolicy(FocusPolicyFor(entry.style));
      return button;
    }
  }
}

}  // namespace

void SetUpComboFromTemplate(QComboBox* combo, const ControlTemplate& entry) {
  // A list-only combo is not editable; the other kinds carry an edit field,
  // which refuses characters outside the code page like every 8-bit edit.
  if (!(entry.style & ControlStyle::kDropDownList)) {
    combo->setEditable(true);
    combo->setLineEdit(new EditControl(combo));
    combo->setInsertPolicy(QComboBox::NoInsert);
  }
  const QString text = TemplateText(entry.text);
  if (!text.isEmpty()) {
    QStringList items = text.split(u'\n');
    if (entry.style & ControlStyle::kSort) {
      std::stable_sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
      });
    }
    combo->addItems(items);
  }
  combo->setProperty(kSortedComboProperty, (entry.style & ControlStyle::kSort) != 0);
  // The list starts with no selection, as on the original platform.
  combo->setCurrentIndex(-1);
  combo->setFocusPolicy(FocusPolicyFor(entry.style));
}

DialogWindow::DialogWindow(const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent), m_template(dialogTemplate) {
  // The template's font rarely exists here; the desktop's UI font at the
  // template's size keeps the layout's proportions.
  m_font = QApplication::font();
  if (m_template.fontPointSize > 0) m_font.setPointSize(m_template.fontPointSize);
  setFont(m_font);

  // Average character width as the original platform computes it: the 52
  // letters' width over 52, rounded.
  const QFontMetrics metrics(m_font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  m_baseUnits = QSizeF((letters / 26 + 1) / 2, metrics.height());

  if (m_template.style & DialogStyle::kChild) {
    setWindowFlags(Qt::Widget);
  } else {
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
    if (m_template.style & DialogStyle::kSysMenu)
      flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (m_template.style & DialogStyle::kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    if (m_template.style & DialogStyle::kMaximizeBox) flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
  }
  setWindowTitle(TemplateText(m_template.caption));
  setFixedSize(DialogUnitsToPixels(QRect(0, 0, m_template.cx, m_template.cy)).size());
}

DialogWindow::~DialogWindow() {
  // The controls outlive this part of the object (QWidget deletes them later);
  // none of their signals may reach the routing point from here on.
  for (QWidget* control : m_order) QObject::disconnect(control, nullptr, this, nullptr);
  for (QTimer* timer : std::as_const(m_timers)) timer->stop();
}

bool DialogWindow::Create() {
  if (m_created) return false;
  BuildControls();
  m_created = true;
  if (OnInitDialog()) {
    for (QWidget* control : m_order) {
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
  m_ending = false;
  m_result = IDCANCEL;
  if (!m_created) Create();
  // OnInitDialog may already have ended the dialog.
  if (!m_ending) exec();
  return m_ending ? m_result : IDCANCEL;
}

void DialogWindow::EndDialog(int result) {
  m_result = result;
  m_ending = true;
  if (m_template.style & DialogStyle::kChild)
    hide();
  else
    QDialog::done(result);
}

QWidget* DialogWindow::Control(int id) const {
  for (std::size_t i = 0; i < m_order.size(); ++i)
    if (m_template.controls[i].id == id) return m_order[i];
  return nullptr;
}

QWidget* DialogWindow::RequireControl(int id) const {
  QWidget* control = Control(id);
  if (control == nullptr)
    qFatal("dialog %d has no control with id %d", m_template.id, id);
  return control;
}

int DialogWindow::ControlId(const QWidget* control) const {
  const ControlTemplate* info = ControlInfo(control);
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
  return it == m_indexOf.cend() ? nullptr : &m_template.controls[static_cast<std::size_t>(*it)];
}

uint32_t DialogWindow::ControlStyleBits(const QWidget* control) const {
  const auto it = m_indexOf.constFind(control);
  return it == m_indexOf.cend() ? 0 : m_styles[static_cast<std::size_t>(*it)];
}

void DialogWindow::AddControlStyle(QWidget* control, uint32_t bits) {
  const auto it = m_indexOf.constFind(control);
  if (it == m_indexOf.cend()) return;
  m_styles[static_cast<std::size_t>(*it)] |= bits;
  // The styles that change an edit's behaviour take effect at once.
  if (auto* edit = qobject_cast<EditControl*>(control)) {
    if (bits & ControlStyle::kDigitsOnly) edit->SetDigitsOnly(true);
    if (bits & ControlStyle::kUpperCase) edit->SetUpperCase(true);
    if (bits & ControlStyle::kReadOnly) edit->setReadOnly(true);
  }
  if (bits & ControlStyle::kTabStop) control->setFocusPolicy(Qt::StrongFocus);
  if (bits & ControlStyle::kDisabled) control->setEnabled(false);
  if (bits & ControlStyle::kHidden) control->hide();
}

bool DialogWindow::IsRadioButton(const QWidget* control) const {
  return qobject_cast<const QRadioButton*>(control) != nullptr;
}

QRect DialogWindow::DialogUnitsToPixels(const QRect& units) const {
  const int baseX = static_cast<int>(m_baseUnits.width());
  const int baseY = static_cast<int>(m_baseUnits.height());
  return QRect(MulDiv(units.x(), baseX, 4), MulDiv(units.y(), baseY, 8),
               MulDiv(units.width(), baseX, 4), MulDiv(units.height(), baseY, 8));
}

int DialogWindow::DialogFontHeight() const {
  return -QFontInfo(m_font).pixelSize();
}

void DialogWindow::NextDialogControl() {
  focusNextChild();
}

void DialogWindow::DestroyWindow() {
  if (!m_created) return;
  hide();
  for (QTimer* timer : std::as_const(m_timers)) timer->stop();
  for (QWidget* control : m_order) {
    QObject::disconnect(control, nullptr, this, nullptr);
    control->hide();
    control->deleteLater();
  }
  m_order.clear();
  m_indexOf.clear();
  m_styles.clear();
  m_defaultButton = nullptr;
  m_created = false;
}

bool DialogWindow::ReplaceControl(int id, QWidget* replacement) {
  QWidget* old = Control(id);
  if (old == nullptr || replacement == nullptr || replacement == old) return false;
  const int index = m_indexOf.value(old);
  if (replacement->parentWidget() != this) replacement->setParent(this);
  QObject::disconnect(old, nullptr, this, nullptr);
  m_indexOf.remove(old);
  m_indexOf.insert(replacement, index);
  m_order[static_cast<std::size_t>(index)] = replacement;
  if (m_defaultButton == old) m_defaultButton = nullptr;
  ConnectNotifications(replacement, m_template.controls[static_cast<std::size_t>(index)]);
  old->hide();
  old->deleteLater();
  ApplyStacking();
  ApplyTabOrder();
  return true;
}

void DialogWindow::SetTimer(int id, int milliseconds) {
  QTimer*& timer = m_timers[id];
  if (timer == nullptr) {
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
  }
  timer->start(std::max(milliseconds, kMinimumTimerMs));
}

void DialogWindow::KillTimer(int id) {
  if (QTimer* timer = m_timers.value(id)) timer->stop();
}

bool DialogWindow::IsTimerActive(int id) const {
  const QTimer* timer = m_timers.value(id);
  return timer != nullptr && timer->isActive();
}

QWidget* DialogWindow::CreateControl(const ControlTemplate& entry, QWidget* parent) {
  switch (entry.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::CheckBox:
    case ControlKind::Check3State:
    case ControlKind::RadioButton:
      return CreateButton(entry, parent);
    case ControlKind::Edit:
      return CreateEdit(entry, parent);
    case ControlKind::RichEdit:
      return CreateRichEdit(entry, parent);
    case ControlKind::Static:
      return CreateStatic(entry, parent);
    case ControlKind::IconStatic:
      return CreateIconStatic(entry, parent);
    case ControlKind::GroupBox: {
      auto* box = new QGroupBox(TemplateText(entry.text), parent);
      box->setFocusPolicy(Qt::NoFocus);
      // A frame only: clicks go to whatever lies inside it.
      box->setAttribute(Qt::WA_TransparentForMouseEvents);
      return box;
    }
    case ControlKind::ComboBox:
      return CreateComboBox(entry, parent);
    case ControlKind::DateTimePicker: {
      auto* picker = new DatePickerControl(parent);
      picker->setFocusPolicy(FocusPolicyFor(entry.style));
      return picker;
    }
    case ControlKind::IpAddress: {
      auto* address = new IpAddressControl(parent);
      address->Field(0)->setFocusPolicy(FocusPolicyFor(entry.style));
      return address;
    }
  }
  return nullptr;
}

bool DialogWindow::OnInitDialog() {
  return true;
}

bool DialogWindow::OnCommand(int id, int code, QWidget* /*control*/) {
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

bool DialogWindow::OnNotify(int /*id*/, int /*code*/, QWidget* /*control*/) {
  return false;
}

bool DialogWindow::OnWndMsg(uint32_t /*message*/, quintptr /*wParam*/, qintptr /*lParam*/,
                            qintptr* /*result*/) {
  return false;
}

void DialogWindow::OnOK() {
  EndDialog(IDOK);
}

void DialogWindow::OnCancel() {
  EndDialog(IDCANCEL);
}

void DialogWindow::OnTimer(int /*id*/) {}

bool DialogWindow::event(QEvent* e) {
  if (e->type() == WindowMessageEvent::Type()) {
    auto* message = static_cast<WindowMessageEvent*>(e);
    qintptr result = 0;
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
  if (m_ending) e->accept();
}

void DialogWindow::reject() {
  OnCancel();
}

void DialogWindow::accept() {
  OnOK();
}

void DialogWindow::BuildControls() {
  const std::size_t count = m_template.controls.size();
  m_order.reserve(count);
  m_styles.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const ControlTemplate& entry = m_template.controls[i];
    QWidget* control = CreateControl(entry, this);
    if (control == nullptr)
      qFatal("dialog %d: no control created for id %d", m_template.id, entry.id);
    if (control->parentWidget() != this) control->setParent(this);
    QRect geometry = DialogUnitsToPixels(QRect(entry.x, entry.y, entry.cx, entry.cy));
    // A combo box's height in the template includes its open list; closed, it
    // is as high as its style makes it.
    if (auto* combo = qobject_cast<QComboBox*>(control))
      geometry.setHeight(combo->sizeHint().height());
    control->setGeometry(geometry);
    if (entry.style & ControlStyle::kDisabled) control->setEnabled(false);
    if (entry.style & ControlStyle::kHidden) control->setHidden(true);
    m_indexOf.insert(control, static_cast<int>(i));
    m_order.push_back(control);
    m_styles.push_back(entry.style);
    if (entry.kind == ControlKind::DefPushButton && m_defaultButton == nullptr)
      m_defaultButton = qobject_cast<QPushButton*>(control);
    ConnectNotifications(control, entry);
  }
  ApplyStacking();
  ApplyTabOrder();
}

void DialogWindow::ApplyStacking() {
  // The first control in window order lies on top, as on the original
  // platform; group boxes, which only frame others, lie beneath everything.
  for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) (*it)->raise();
  for (QWidget* control : m_order)
    if (qobject_cast<QGroupBox*>(control)) control->lower();
}

void DialogWindow::ApplyTabOrder() {
  // Every control that can take the focus joins the chain in window order;
  // Tab itself stops only at those with the tab-stop style (focus policy).
  std::vector<QWidget*> chain;
  for (QWidget* control : m_order) {
    if (auto* address = qobject_cast<IpAddressControl*>(control)) {
      for (int f = 0; f < 4; ++f) chain.push_back(address->Field(f));
    } else if (control->focusPolicy() != Qt::NoFocus) {
      chain.push_back(control);
    }
  }
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

int DialogWindow::RadioGroupBegin(std::size_t index) const {
  std::size_t begin = index;
  while (begin > 0 && !(m_styles[begin] & ControlStyle::kGroup)) --begin;
  return static_cast<int>(begin);
}

void DialogWindow::UncheckRadioGroup(QWidget* checked) {
  const auto it = m_indexOf.constFind(checked);
  if (it == m_indexOf.cend()) return;
  const std::size_t index = static_cast<std::size_t>(*it);
  // A group runs from a control with the group style to the control before
  // the next one with it.
  for (std::size_t i = static_cast<std::size_t>(RadioGroupBegin(index)); i < m_order.size(); ++i) {
    if (i > index && (m_styles[i] & ControlStyle::kGroup)) break;
    if (i == index) continue;
    if (auto* radio = qobject_cast<QRadioButton*>(m_order[i])) radio->setChecked(false);
  }
}

bool DialogWindow::MoveInRadioGroup(QWidget* from, bool forward) {
  const auto it = m_indexOf.constFind(from);
  if (it == m_indexOf.cend()) return false;
  const std::size_t index = static_cast<std::size_t>(*it);
  const std::size_t begin = static_cast<std::size_t>(RadioGroupBegin(index));
  std::size_t end = index + 1;
  while (end < m_order.size() && !(m_styles[end] & ControlStyle::kGroup)) ++end;
  // The walk wraps around within the group and skips what cannot take the focus.
  const std::size_t size = end - begin;
  for (std::size_t step = 1; step < size; ++step) {
    const std::size_t offset = forward ? step : size - step;
    QWidget* candidate = m_order[begin + (index - begin + offset) % size];
    auto* radio = qobject_cast<QRadioButton*>(candidate);
    if (radio == nullptr || !radio->isEnabled() || radio->isHidden()) continue;
    radio->setFocus(Qt::TabFocusReason);
    radio->click();
    return true;
  }
  return true;
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* radio = qobject_cast<QRadioButton*>(watched);
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (radio != nullptr && m_indexOf.contains(radio)) {
      if (key == Qt::Key_Down || key == Qt::Key_Right) return MoveInRadioGroup(radio, true);
      if (key == Qt::Key_Up || key == Qt::Key_Left) return MoveInRadioGroup(radio, false);
    }
  }
  return QDialog::eventFilter(watched, e);
}

void DialogWindow::ConnectNotifications(QWidget* control, const ControlTemplate& entry) {
  const int id = entry.id;
  auto command = [this, id, control](int code) { OnCommand(id, code, control); };

  if (auto* edit = qobject_cast<EditControl*>(control)) {
    connect(edit, &QLineEdit::textChanged, this, [command] { command(EN_CHANGE); });
    connect(edit, &EditControl::focusLost, this, [command] { command(EN_KILLFOCUS); });
  } else if (auto* rich = qobject_cast<RichEditControl*>(control)) {
    connect(rich, &RichEditControl::changed, this, [command] { command(EN_CHANGE); });
    connect(rich, &RichEditControl::focusLost, this, [command] { command(EN_KILLFOCUS); });
  } else if (auto* address = qobject_cast<IpAddressControl*>(control)) {
    connect(address, &IpAddressControl::changed, this, [command] { command(EN_CHANGE); });
    connect(address, &IpAddressControl::focusLost, this, [command] { command(EN_KILLFOCUS); });
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // activated fires for user choices only (list, arrow keys, wheel).
    connect(combo, &QComboBox::activated, this, [command] { command(CBN_SELCHANGE); });
    if (QLineEdit* field = combo->lineEdit())
      connect(field, &QLineEdit::textEdited, this, [command] { command(CBN_EDITCHANGE); });
  } else if (auto* picker = qobject_cast<DatePickerControl*>(control)) {
    connect(picker, &DatePickerControl::userDateChanged, this,
            [this, id, control] { OnNotify(id, DTN_DATETIMECHANGE, control); });
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    if (IsRadioButton(control)) control->installEventFilter(this);
    connect(button, &QAbstractButton::clicked, this, [this, command, control] {
      if (IsRadioButton(control)) UncheckRadioGroup(control);
      command(BN_CLICKED);
    });
  } else if (auto* label = qobject_cast<StaticControl*>(control)) {
    // Only a static with the notify style reports clicks (the style may be
    // added after creation).
    connect(label, &StaticControl::clicked, this, [this, command, control] {
      if (ControlStyleBits(control) & ControlStyle::kNotify) command(BN_CLICKED);
    });
  }
}
