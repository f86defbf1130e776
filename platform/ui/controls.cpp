#include "platform/ui/controls.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextCursor>
#include <QValidator>
#include <algorithm>
#include <limits>

#include "platform/ui/ansi_text.h"
#include "platform/ui/control_notifier.h"
#include "platform/ui/notify_codes.h"

namespace {

// What an edit may hold: the program's text is never cut. The limit on what
// the user types is the edit's own (EditControl::SetLimitText).
constexpr int kProgramTextMaximum = std::numeric_limits<int>::max();

// What an edit refuses of a user's input.
struct EditInputRules {
  bool ansi = true;
  bool digitsOnly = false;
  bool upperCase = false;
  int limit = kDefaultEditLimit;
};

// Filters what the user types, pastes or drops into an edit. A user's edit is
// refused when the text would hold more refused characters (outside the code
// page, or non-digits in a digits-only edit) than before: the user cannot add
// one, while text the program set is never locked against deleting. In the
// same way the user cannot bring the text beyond the limit, or beyond the
// length of a longer text the program set; of an insertion that goes beyond,
// what fits is kept, as the original control keeps it.
class EditInputValidator : public QValidator {
 public:
  EditInputValidator(QLineEdit* edit, const int* userInput)
      : QValidator(edit), m_userInput(userInput) {
    connect(edit, &QLineEdit::textChanged, this, &EditInputValidator::Accept);
  }

  void Configure(const EditInputRules& rules) {
    m_rules = rules;
    Accept(static_cast<QLineEdit*>(parent())->text());
  }

  State validate(QString& input, int& pos) const override {
    if (m_rules.upperCase) {
      // Character by character, so the length (and the cursor) stays.
      for (QChar& c : input) c = c.toUpper();
    }
    // Program text is never refused: a refusal would also leave the line
    // edit believing its text invalid, and it would then let the next user
    // edit through unchecked.
    if (*m_userInput == 0) return Acceptable;
    if (CountRefused(input) > m_acceptedRefusals) return Invalid;
    return FitToLimit(input, pos) ? Acceptable : Invalid;
  }

 private:
  void Accept(const QString& text) {
    m_accepted = text;
    m_acceptedRefusals = CountRefused(text);
  }

  int CountRefused(const QString& text) const {
    int refused = 0;
    for (QChar c : text) {
      if ((m_rules.digitsOnly && !(c >= u'0' && c <= u'9')) ||
          (m_rules.ansi && !AnsiCanEncode(QString(c))))
        ++refused;
    }
    return refused;
  }

  // Cuts an insertion that goes beyond the limit to what fits. The inserted
  // characters end at the cursor. False when nothing of it fits.
  bool FitToLimit(QString& input, int& pos) const {
    const qsizetype allowed = std::max<qsizetype>(m_rules.limit, m_accepted.size());
    const qsizetype excess = input.size() - allowed;
    if (excess <= 0) return true;
    if (excess > pos) return false;
    input.remove(pos - excess, excess);
    pos -= static_cast<int>(excess);
    return input != m_accepted;
  }

  const int* m_userInput;  // the edit's counter of user input in progress
  EditInputRules m_rules;
  QString m_accepted;  // the text as it stands before the edit being checked
  int m_acceptedRefusals = 0;
};

// Whether an event is input by the user that may change an edit's text: keys,
// input methods, a context menu's paste, a drop, a selection paste by mouse.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::Drop:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      return true;
    default:
      return false;
  }
}

// One field of the IP address control: up to three digits, at most 255.
class OctetValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override {
    if (input.size() > 3) return Invalid;
    for (QChar c : input)
      if (!(c >= u'0' && c <= u'9')) return Invalid;
    if (!input.isEmpty() && input.toInt() > 255) {
      input = QStringLiteral("255");
      pos = qMin(pos, 3);
    }
    return Acceptable;
  }
};

}  // namespace

// ---- EditControl ----

EditControl::EditControl(QWidget* parent) : QLineEdit(parent) {
  m_validator = new EditInputValidator(this, &m_userInput);
  setValidator(m_validator);
  setMaxLength(kProgramTextMaximum);
  auto* notifier = new ControlNotifier(this);
  connect(this, &QLineEdit::textChanged, notifier, [notifier] { notifier->Notify(EN_CHANGE); });
  connect(this, &EditControl::focusLost, notifier, [notifier] { notifier->Notify(EN_KILLFOCUS); });
  connect(this, &QLineEdit::textChanged, this, &EditControl::TextChanged);
  Reconfigure();
}

void EditControl::SetAnsi(bool ansi) {
  m_ansi = ansi;
  Reconfigure();
}

void EditControl::SetLimitText(int characters) {
  m_limit = characters > 0 ? characters : kDefaultEditLimit;
  Reconfigure();
}

void EditControl::SetDigitsOnly(bool on) {
  m_digitsOnly = on;
  Reconfigure();
}

void EditControl::SetUpperCase(bool on) {
  m_upperCase = on;
  Reconfigure();
}

void EditControl::Reconfigure() {
  static_cast<EditInputValidator*>(m_validator)
      ->Configure({m_ansi, m_digitsOnly, m_upperCase, m_limit});
}

void EditControl::TextChanged() {
  // Text the program sets is shown from its start (a line edit would leave
  // the cursor at its end and show the end of a long text), as the original
  // control shows a new window text.
  if (m_userInput == 0) setCursorPosition(0);
}

bool EditControl::event(QEvent* e) {
  if (!IsUserInput(e->type())) return QLineEdit::event(e);
  ++m_userInput;
  const bool result = QLineEdit::event(e);
  --m_userInput;
  return result;
}

void EditControl::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  // A context menu or a pop-up takes the keyboard only for a moment; the
  // original platform does not report those as leaving the field.
  if (e->reason() != Qt::PopupFocusReason) emit focusLost();
}

EditControl* EditFieldOf(QWidget* control) {
  if (auto* edit = qobject_cast<EditControl*>(control)) return edit;
  if (auto* combo = qobject_cast<QComboBox*>(control))
    return qobject_cast<EditControl*>(combo->lineEdit());
  return nullptr;
}

void SetEditLimit(QLineEdit* edit, int characters) {
  if (auto* own = qobject_cast<EditControl*>(edit))
    own->SetLimitText(characters);
  else if (edit)
    edit->setMaxLength(characters > 0 ? characters : kDefaultEditLimit);
}

// ---- RichEditControl ----

RichEditControl::RichEditControl(QWidget* parent) : QPlainTextEdit(parent) {
  setTabChangesFocus(true);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (m_notify) emit changed();
  });
  auto* notifier = new ControlNotifier(this);
  connect(this, &RichEditControl::changed, notifier, [notifier] { notifier->Notify(EN_CHANGE); });
  connect(this, &RichEditControl::focusLost, notifier,
          [notifier] { notifier->Notify(EN_KILLFOCUS); });
}

void RichEditControl::SetLimitText(int characters) {
  m_limit = characters > 0 ? characters : kDefaultEditLimit;
}

int RichEditControl::RoomFor(int replaced) const {
  return m_limit - (document()->characterCount() - 1 - replaced);
}

void RichEditControl::keyPressEvent(QKeyEvent* e) {
  // The limit holds what the user types (the program may set longer text,
  // as on the original platform): a character that would go beyond it is
  // refused. Line breaks count as one character.
  // An 8-bit rich edit refuses characters the code page lacks, as the edit
  // control does.
  const bool inserts = !e->text().isEmpty() && e->text().at(0).isPrint();
  const bool newLine = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  const bool tooLong = RoomFor(static_cast<int>(textCursor().selectedText().size())) <
                       (newLine ? 1 : e->text().size());
  const bool refused = inserts && m_ansi && !AnsiCanEncode(e->text());
  if ((inserts || newLine) && !isReadOnly() && (tooLong || refused)) {
    e->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

void RichEditControl::insertFromMimeData(const QMimeData* source) {
  // A paste or a drop keeps only as much as fits, as the original control does.
  if (source == nullptr || !source->hasText()) return;
  if (m_ansi && !AnsiCanEncode(source->text())) return;
  const int room = RoomFor(static_cast<int>(textCursor().selectedText().size()));
  if (room <= 0) return;
  textCursor().insertText(source->text().left(room));
  ensureCursorVisible();
}

void RichEditControl::focusOutEvent(QFocusEvent* e) {
  QPlainTextEdit::focusOutEvent(e);
  if (e->reason() != Qt::PopupFocusReason) emit focusLost();
}

// ---- IpAddressControl ----

IpAddressControl::IpAddressControl(QWidget* parent) : QWidget(parent) {
  // The fields sit frameless on one edit-like panel (see paintEvent), so the
  // control looks like a single edit field.
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(0);
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      auto* dot = new QLabel(QStringLiteral("."), this);
      dot->setAlignment(Qt::AlignCenter);
      layout->addWidget(dot);
    }
    auto* field = new QLineEdit(this);
    field->setValidator(new OctetValidator(field));
    field->setAlignment(Qt::AlignCenter);
    field->setMaxLength(3);
    field->setFrame(false);
    // Tab leaves the whole control; the fields after the first are reached
    // with '.', by typing three digits, or with the mouse.
    field->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
    field->installEventFilter(this);
    connect(field, &QLineEdit::textChanged, this, [this] {
      if (!m_setting) emit changed();
    });
    connect(field, &QLineEdit::textEdited, this, [this, i] { FieldEdited(i); });
    layout->addWidget(field, 1);
    m_fields[i] = field;
  }
  // The control itself is no stop of the focus chain, its fields are; focus
  // given to the control goes to the first field.
  setFocusProxy(m_fields[0]);
  setFocusPolicy(Qt::NoFocus);
  auto* notifier = new ControlNotifier(this);
  connect(this, &IpAddressControl::changed, notifier, [notifier] { notifier->Notify(EN_CHANGE); });
  connect(this, &IpAddressControl::focusLost, notifier,
          [notifier] { notifier->Notify(EN_KILLFOCUS); });
}

uint32_t IpAddressControl::Address() const {
  uint32_t address = 0;
  for (QLineEdit* field : m_fields) address = (address << 8) | (field->text().toUInt() & 0xFFu);
  return address;
}

void IpAddressControl::SetAddress(uint32_t address) {
  m_setting = true;
  for (int i = 0; i < 4; ++i)
    m_fields[i]->setText(QString::number((address >> (24 - 8 * i)) & 0xFFu));
  m_setting = false;
  emit changed();
}

void IpAddressControl::ClearAddress() {
  m_setting = true;
  for (QLineEdit* field : m_fields) field->clear();
  m_setting = false;
  emit changed();
}

bool IpAddressControl::IsBlank() const {
  for (QLineEdit* field : m_fields)
    if (!field->text().isEmpty()) return false;
  return true;
}

void IpAddressControl::SetReadOnly(bool readOnly) {
  for (QLineEdit* field : m_fields) field->setReadOnly(readOnly);
}

void IpAddressControl::FieldEdited(int index) {
  // A full field moves on to the next one, as the original control does.
  if (index < 3 && m_fields[index]->text().size() == 3 && m_fields[index]->cursorPosition() == 3) {
    m_fields[index + 1]->setFocus(Qt::OtherFocusReason);
    m_fields[index + 1]->selectAll();
  }
}

void IpAddressControl::paintEvent(QPaintEvent* /*e*/) {
  QPainter painter(this);
  QStyleOptionFrame option;
  option.initFrom(this);
  option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  if (m_fields[0]->isReadOnly()) option.state |= QStyle::State_ReadOnly;
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
}

bool IpAddressControl::eventFilter(QObject* watched, QEvent* e) {
  int index = -1;
  for (int i = 0; i < 4; ++i)
    if (watched == m_fields[i]) index = i;
  if (index < 0) return QWidget::eventFilter(watched, e);

  if (e->type() == QEvent::FocusOut) {
    auto* focus = static_cast<QFocusEvent*>(e);
    // The application's focus widget is already the new one here.
    QWidget* next = QApplication::focusWidget();
    const bool inside = next != nullptr && (next == this || isAncestorOf(next));
    if (!inside && focus->reason() != Qt::PopupFocusReason) emit focusLost();
  } else if (e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    QLineEdit* field = m_fields[index];
    const bool atStart = field->cursorPosition() == 0 && !field->hasSelectedText();
    const bool atEnd = field->cursorPosition() == field->text().size() && !field->hasSelectedText();
    if ((key->text() == QStringLiteral(".") || key->text() == QStringLiteral(" ")) && index < 3) {
      if (!field->text().isEmpty()) {
        m_fields[index + 1]->setFocus(Qt::OtherFocusReason);
        m_fields[index + 1]->selectAll();
      }
      return true;
    }
    if (key->key() == Qt::Key_Right && atEnd && index < 3) {
      m_fields[index + 1]->setFocus(Qt::OtherFocusReason);
      m_fields[index + 1]->setCursorPosition(0);
      return true;
    }
    if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Backspace) && atStart && index > 0) {
      m_fields[index - 1]->setFocus(Qt::OtherFocusReason);
      m_fields[index - 1]->setCursorPosition(m_fields[index - 1]->text().size());
      return key->key() == Qt::Key_Left;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// ---- StaticControl ----

StaticControl::StaticControl(QWidget* parent) : QLabel(parent) {
  auto* notifier = new ControlNotifier(this);
  connect(this, &StaticControl::clicked, notifier, [this, notifier] {
    // The style may be added after creation; it counts at the click.
    if (m_notifyStyle) notifier->Notify(BN_CLICKED);
  });
}

void StaticControl::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) m_pressed = true;
  QLabel::mousePressEvent(e);
}

void StaticControl::mouseReleaseEvent(QMouseEvent* e) {
  const bool click =
      m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
  m_pressed = false;
  QLabel::mouseReleaseEvent(e);
  if (click) emit clicked();
}

// ---- RadioButtonControl, RadioButtonGroup, CheckBoxControl ----

RadioButtonControl::RadioButtonControl(QWidget* parent) : QRadioButton(parent) {
  // Exclusivity is the group's, on the user's checks only; Qt's own would
  // also uncheck the others on the program's setChecked.
  setAutoExclusive(false);
  ReportButtonClicks(this);
}

RadioButtonControl::~RadioButtonControl() {
  if (m_group) m_group->RemoveButton(this);
}

void RadioButtonControl::nextCheckState() {
  setChecked(true);
  // Before `clicked` goes out, so its handlers see the group settled.
  if (m_group) m_group->UncheckOthers(this);
}

RadioButtonGroup::RadioButtonGroup(QObject* parent) : QObject(parent) {}

RadioButtonGroup::~RadioButtonGroup() {
  for (RadioButtonControl* button : m_buttons) button->m_group = nullptr;
}

void RadioButtonGroup::AddButton(RadioButtonControl* button) {
  if (button == nullptr || button->m_group == this) return;
  if (button->m_group) button->m_group->RemoveButton(button);
  m_buttons.push_back(button);
  button->m_group = this;
}

void RadioButtonGroup::RemoveButton(RadioButtonControl* button) {
  const auto it = std::find(m_buttons.begin(), m_buttons.end(), button);
  if (it == m_buttons.end()) return;
  m_buttons.erase(it);
  button->m_group = nullptr;
}

RadioButtonControl* RadioButtonGroup::Neighbour(const RadioButtonControl* from,
                                                bool forward) const {
  const auto it = std::find(m_buttons.begin(), m_buttons.end(), from);
  if (it == m_buttons.end()) return nullptr;
  const std::size_t size = m_buttons.size();
  const std::size_t index = static_cast<std::size_t>(it - m_buttons.begin());
  // The walk wraps around and skips what cannot take the focus.
  for (std::size_t step = 1; step < size; ++step) {
    RadioButtonControl* candidate = m_buttons[(index + (forward ? step : size - step)) % size];
    if (candidate->isEnabled() && !candidate->isHidden()) return candidate;
  }
  return nullptr;
}

void RadioButtonGroup::UncheckOthers(const RadioButtonControl* checked) {
  for (RadioButtonControl* button : m_buttons)
    if (button != checked) button->setChecked(false);
}

CheckBoxControl::CheckBoxControl(QWidget* parent) : QCheckBox(parent) { ReportButtonClicks(this); }

void CheckBoxControl::nextCheckState() {
  if (!isTristate()) {
    QCheckBox::nextCheckState();
    return;
  }
  switch (checkState()) {
    case Qt::Unchecked:
      setCheckState(Qt::Checked);
      break;
    case Qt::Checked:
      setCheckState(Qt::PartiallyChecked);
      break;
    case Qt::PartiallyChecked:
      setCheckState(Qt::Unchecked);
      break;
  }
}

// ---- DatePickerControl ----

DatePickerControl::DatePickerControl(QWidget* parent) : QDateEdit(parent) {
  setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  setCalendarPopup(true);
  // The original picker's range, wider than Qt's default start in 1752.
  setDateRange(QDate(1601, 1, 1), QDate(9999, 12, 31));
  connect(this, &QDateEdit::dateChanged, this, &DatePickerControl::DateChanged);
  auto* notifier = new ControlNotifier(this);
  connect(this, &DatePickerControl::userDateChanged, notifier,
          [notifier] { notifier->Notify(DTN_DATETIMECHANGE); });
}

bool DatePickerControl::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Timer: {  // auto-repeat of the step arrows
      ++m_userInput;
      const bool result = QDateEdit::event(e);
      --m_userInput;
      return result;
    }
    default:
      return QDateEdit::event(e);
  }
}

bool DatePickerControl::focusNextPrevChild(bool next) { return QWidget::focusNextPrevChild(next); }

void DatePickerControl::DateChanged(QDate date) {
  // While the calendar pop-up is open, every change is the user's choice.
  const QCalendarWidget* calendar = calendarPopup() ? calendarWidget() : nullptr;
  const bool popupOpen = calendar != nullptr && calendar->window()->isVisible();
  if (m_userInput > 0 || popupOpen) emit userDateChanged(date);
}

// ---- Combo box helpers ----

quintptr ComboItemData(const QComboBox* combo, int index) {
  const QVariant data = combo->itemData(index, Qt::UserRole);
  return data.isValid() ? data.value<quintptr>() : 0;
}

void SetComboItemData(QComboBox* combo, int index, quintptr data) {
  combo->setItemData(index, QVariant::fromValue<quintptr>(data), Qt::UserRole);
}

int FindComboStringExact(const QComboBox* combo, const QString& text) {
  for (int i = 0; i < combo->count(); ++i)
    if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// ---- Icons ----

QIcon LoadIconResource(int id) {
  for (const char* suffix : {".png", ".svg"}) {
    const QString path = QStringLiteral(":/icons/%1%2").arg(id).arg(QLatin1String(suffix));
    if (QFile::exists(path)) return QIcon(path);
  }
  return {};
}

QPixmap IconPixmap(const QIcon& icon, int size) {
  if (icon.isNull()) return {};
  // The icon is shown at the size asked for, scaled from its nearest image
  // as the original platform loads icons at a requested size.
  QPixmap pixmap = icon.pixmap(size, size);
  if (pixmap.deviceIndependentSize().toSize() != QSize(size, size))
    pixmap = pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return pixmap;
}

void SetStaticIcon(QLabel* label, const QIcon& icon, int size) {
  const QPixmap pixmap = IconPixmap(icon, size);
  if (pixmap.isNull())
    label->clear();
  else
    label->setPixmap(pixmap);
}
