// The transfers of the data-exchange engine: variables shown in controls
// (Exchange with save flag 0), user changes taken back (HandleCommand,
// HandleNotify, ReadItem) and the validation of numbers and dates.

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QPointer>
#include <algorithm>
#include <optional>

#include "ddx/ddx_access.h"
#include "ddx/ddx_robot.h"
#include "ddx/ddx_text.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/notify_codes.h"

using namespace ddx;

namespace {

bool IsKind(int32_t kind) { return kind >= kFirstDdxKind && kind <= kLastDdxKind; }

// Kinds whose controls are edits: locked by making them read-only.
bool IsEditLike(int32_t kind) {
  return (kind >= EditText && kind <= RichTextW) || (kind >= EditNumber && kind <= EditDate) ||
         kind == IpAddress;
}

bool IsWideText(int32_t kind) {
  return kind == EditTextW || kind == RichTextW || kind == ComboTextW || kind == ComboExactW;
}

bool NoRange(int32_t minimum, int32_t maximum) { return minimum == 0 && maximum == 0; }

QString TextOf(const std::string& latin1) { return QString::fromLatin1(latin1); }

QString VarText(const DDX_Item& item) {
  return IsWideText(item.m_nKind) ? WideVarText(item.m_pVar, item.m_nA)
                                  : AnsiVarText(item.m_pVar, item.m_nA);
}

void StoreVarText(const DDX_Item& item, const QString& text) {
  if (IsWideText(item.m_nKind))
    StoreWide(item.m_pVar, item.m_nA, text);
  else
    StoreAnsi(item.m_pVar, item.m_nA, text);
}

// --- Write forms.

QString DecimalText(const DDX_Item& item) {
  const int64_t value =
      item.m_nWidth == 8 ? Load<int64_t>(item.m_pVar) : Load<int32_t>(item.m_pVar);
  if (value == 0 && (item.m_nOptions & DdxOption::BlankZero)) return {};
  return TextOf(FormatDecimal(value));
}

QString HexText(const DDX_Item& item) {
  const auto value = Load<uint32_t>(item.m_pVar);
  if (value == 0 && (item.m_nOptions & DdxOption::BlankZero)) return {};
  return TextOf(FormatHex(value));
}

// A grouped text that does not fit the work buffer would be shown cut, which
// would be a different number; such a value is shown in the plain form.
std::string GroupedOrPlain(double value, int decimals) {
  std::string text = GroupedText(value, decimals);
  return text.size() < static_cast<size_t>(kWorkBufferSize) ? text : FormatReal15(value);
}

QString RealText(const DDX_Item& item) {
  const auto value = Load<double>(item.m_pVar);
  const uint32_t options = item.m_nRealOptions;
  if (value == 0 && (options & DdxOption::BlankZero)) return {};
  if (item.m_pFormat) {
    const std::string text = FormatRealWith(item.m_pFormat, value);
    return AnsiToQString(text.c_str(), text.size());
  }
  if (options & DdxOption::GroupedNoDecimals) return TextOf(GroupedOrPlain(value, 0));
  if (options & DdxOption::GroupedTwoDecimals) return TextOf(GroupedOrPlain(value, 2));
  return TextOf(FormatReal15(value));
}

struct YearMonthDay {
  int year = 0;
  int month = 0;
  int day = 0;
};

YearMonthDay PickerVarDate(const DDX_Item& item) {
  switch (item.m_nKind) {
    case PickerDate: {
      const auto date = Load<DDX_Date>(item.m_pVar);
      return {date.year, date.month, date.day};
    }
    case PickerTimestamp: {
      const auto stamp = Load<DDX_SqlTimestamp>(item.m_pVar);
      return {stamp.year, stamp.month, stamp.day};
    }
    default: {
      const auto date = Load<DDX_SqlDate>(item.m_pVar);
      return {date.year, date.month, date.day};
    }
  }
}

// The picker refuses a date it cannot hold (no date, or outside its range)
// and keeps what it showed.
void WritePicker(const DDX_Item& item, QWidget* control) {
  auto* picker = qobject_cast<QDateTimeEdit*>(control);
  if (!picker) return;
  const YearMonthDay ymd = PickerVarDate(item);
  const QDate date(ymd.year, ymd.month, ymd.day);
  if (!date.isValid() || date < picker->minimumDate() || date > picker->maximumDate()) return;
  if (picker->date() != date) picker->setDate(date);
}

// A picker without a valid date stores the all-zero "no date".
void ReadPicker(const DDX_Item& item, const QWidget* control) {
  auto* picker = qobject_cast<const QDateTimeEdit*>(control);
  if (!picker) return;
  const QDate date = picker->date();
  const auto year = static_cast<uint16_t>(date.isValid() ? date.year() : 0);
  const auto month = static_cast<uint16_t>(date.isValid() ? date.month() : 0);
  const auto day = static_cast<uint16_t>(date.isValid() ? date.day() : 0);
  switch (item.m_nKind) {
    case PickerDate:
      Store(item.m_pVar, DDX_Date{static_cast<uint8_t>(day), static_cast<uint8_t>(month), year});
      break;
    case PickerTimestamp:
      Store(item.m_pVar, DDX_SqlTimestamp{year, month, day, {}});
      break;
    default:
      Store(item.m_pVar, DDX_SqlDate{year, month, day});
      break;
  }
}

// The value a combo item stands for in the data kinds: the item data itself,
// or for kind 15 the 32-bit key at the start of the record it points to.
// Nothing when the data cannot be read or points to no record.
std::optional<int32_t> ItemValue(const DDX_Item& item, const QComboBox* combo, int index) {
  const std::optional<quintptr> data = ReadItemData(combo, index);
  if (!data) return std::nullopt;
  if (item.m_nKind != ComboDataRef) return static_cast<int32_t>(*data);
  if (*data == 0) return std::nullopt;
  return Load<int32_t>(reinterpret_cast<const void*>(*data));
}

// Selects the item whose value is the variable; a value the list does not
// offer is replaced by the first item's value (0 for an empty list).
void DataSearch(const DDX_Item& item, QComboBox* combo) {
  const auto wanted = Load<int32_t>(item.m_pVar);
  std::optional<int32_t> first;
  for (int i = 0; i < combo->count(); ++i) {
    const std::optional<int32_t> value = ItemValue(item, combo, i);
    if (!value) break;
    if (!first) first = value;
    if (*value == wanted) {
      SelectIndex(combo, i);
      return;
    }
  }
  SelectIndex(combo, 0);
  Store<int32_t>(item.m_pVar, first.value_or(0));
}

void WriteComboMatch(const DDX_Item& item, QComboBox* combo) {
  switch (item.m_nKind) {
    case ComboNumber: {
      const auto wanted = Load<int32_t>(item.m_pVar);
      SelectFirstItem(combo, [wanted](const QString& text) {
        return ParseDecimal32(text.toLatin1().toStdString()) == wanted;
      });
      break;
    }
    case ComboReal: {
      const auto wanted = Load<double>(item.m_pVar);
      SelectFirstItem(combo, [wanted](const QString& text) {
        return ParseReal(text.toLatin1().toStdString()) == wanted;
      });
      break;
    }
    case ComboHex: {
      const auto wanted = Load<uint32_t>(item.m_pVar);
      SelectFirstItem(combo, [wanted](const QString& text) {
        return ParseHex32(text.toLatin1().toStdString()) == wanted;
      });
      break;
    }
    default: {  // ComboExact, ComboExactW
      const QString wanted = VarText(item).left(kWorkBufferSize - 1);
      SelectFirstItem(combo, [&wanted](const QString& text) {
        return text.compare(wanted, Qt::CaseInsensitive) == 0;
      });
      break;
    }
  }
}

// What a notification does to a binding of a kind.
enum class Action { None, Read, ReadValidate, TakeItemText, TakeItemDecimal, TakeItemHex, RadioClick };

Action ActionFor(int32_t kind, int code) {
  switch (kind) {
    case EditText:
    case EditTextW:
    case RichText:
    case RichTextW:
      return code == EN_CHANGE ? Action::Read : Action::None;
    case ComboText:
    case ComboTextW:
      return code == CBN_EDITCHANGE  ? Action::Read
             : code == CBN_SELCHANGE ? Action::TakeItemText
                                     : Action::None;
    case ComboEditNumber:
    case ComboEditHex:
      if (code == CBN_EDITCHANGE) return Action::Read;
      if (code != CBN_SELCHANGE) return Action::None;
      return kind == ComboEditNumber ? Action::TakeItemDecimal : Action::TakeItemHex;
    case EditNumber:
    case EditHex:
    case EditReal:
    case EditDate:
    case IpAddress:
      return code == EN_CHANGE       ? Action::Read
             : code == EN_KILLFOCUS ? Action::ReadValidate
                                     : Action::None;
    case CheckByte:
    case CheckSpace:
    case CheckDigit:
    case CheckBit:
      return code == BN_CLICKED ? Action::Read : Action::None;
    case RadioGroup:
      return code == BN_CLICKED ? Action::RadioClick : Action::None;
    case PickerDate:
    case PickerTimestamp:
    case PickerSqlDate:
      return Action::None;  // pickers report through HandleNotify
    default:
      if (kind >= ComboIndex && kind <= ComboDataTextW) return code == CBN_SELCHANGE ? Action::Read : Action::None;
      return Action::None;
  }
}

bool IsTakenCode(int code) {
  return code == EN_CHANGE || code == EN_KILLFOCUS || code == CBN_EDITCHANGE ||
         code == CBN_SELCHANGE || code == BN_CLICKED;
}

// The validation message of a refused value of the item's kind.
QString RefusalMessage(const DDX_Item& item) {
  switch (item.m_nKind) {
    case EditHex: return RangeMessageHex(item.m_nA, item.m_nB);
    case EditReal: return RangeMessageReal(item.m_dMin, item.m_dMax);
    case EditDate: return DateMessage();
    default: return RangeMessageDecimal(item.m_nA, item.m_nB);
  }
}

}  // namespace

// --- Showing.

void DDX_Robot::Exchange(int save, int onlyId) {
  if (!DialogAlive()) return;
  if (save != DdxSave::kToControls) {
    for (int i = 0; i < m_nCount; ++i) {
      if (QWidget* control = FindControl(m_pItems[i].m_nID)) ReadItem(i, control, 1);
    }
    return;
  }
  const int previous = SetNotify(0);
  for (int i = 0; i < m_nCount; ++i) {
    const DDX_Item& item = m_pItems[i];
    if (item.m_nID == m_nHookId || (onlyId != 0 && item.m_nID != onlyId)) continue;
    if (!IsKind(item.m_nKind)) continue;
    if (QWidget* control = FindControl(item.m_nID)) WriteItem(i, control);
  }
  SetNotify(previous);
  NotifyChange(0);
}

void DDX_Robot::WriteItem(int index, QWidget* control) {
  // A copy: setting a control's text runs the read step at once, and a hook
  // may register bindings, which can move the table.
  const DDX_Item item = m_pItems[index];
  auto* combo = qobject_cast<QComboBox*>(control);
  switch (item.m_nKind) {
    case EditText:
    case EditTextW:
    case RichText:
    case RichTextW:
    case ComboText:
    case ComboTextW:
      SetControlText(control, VarText(item));
      break;
    case ComboIndex:
    case ComboIndexText:
      if (combo) SelectIndex(combo, Load<int32_t>(item.m_pVar));
      break;
    case ComboNumber:
    case ComboReal:
    case ComboHex:
    case ComboExact:
    case ComboExactW:
      if (combo) WriteComboMatch(item, combo);
      break;
    case ComboEditNumber:
    case EditNumber:
      SetControlText(control, DecimalText(item));
      break;
    case ComboEditHex:
    case EditHex:
      SetControlText(control, HexText(item));
      break;
    case ComboDataRef:
    case ComboData:
    case ComboDataText:
    case ComboDataTextW:
      if (!combo) break;
      DataSearch(item, combo);
      if (item.m_nKind == ComboDataTextW) StoreWide(item.m_pText, item.m_nB, combo->currentText());
      break;
    case EditReal:
      SetControlText(control, RealText(item));
      break;
    case EditDate:
      SetControlText(control, TextOf(FormatDate(Load<DDX_Date>(item.m_pVar))));
      break;
    case CheckByte:
      SetCheckState(control, Load<uint8_t>(item.m_pVar));
      break;
    case RadioGroup:
      ExchangeRadioGroup(index, DdxSave::kToControls);
      break;
    case CheckSpace:
    case CheckDigit:
      SetCheckState(control, Load<char>(item.m_pVar) == '1' ? 1 : 0);
      break;
    case CheckBit:
      SetCheckState(control, static_cast<int>((Load<uint32_t>(item.m_pVar) >> item.m_nOptions) & 1u));
      break;
    case PickerDate:
    case PickerTimestamp:
    case PickerSqlDate:
      WritePicker(item, control);
      break;
    case IpAddress:
      if (auto* ip = qobject_cast<IpAddressControl*>(control)) {
        const auto address = Load<uint32_t>(item.m_pVar);
        if (ip->IsBlank() || ip->Address() != address) ip->SetAddress(address);
      }
      break;
    default:
      break;
  }
}

void DDX_Robot::ExchangeRadioGroup(int index, int save) {
  if (index < 0 || index >= m_nCount || m_pItems[index].m_nKind != RadioGroup) return;
  const int first = index - m_pItems[index].m_nA;
  if (first < 0) return;
  void* const var = m_pItems[index].m_pVar;
  if (save != DdxSave::kToControls) Store<uint8_t>(var, 0xFF);
  const auto shown = Load<int8_t>(var);
  for (int k = first; k < m_nCount && m_pItems[k].m_nKind == RadioGroup && m_pItems[k].m_nA == k - first;
       ++k) {
    QWidget* button = FindControl(m_pItems[k].m_nID);
    if (save == DdxSave::kToControls)
      SetCheckState(button, shown == k - first ? 1 : 0);
    else if (CheckState(button) != 0)
      Store<uint8_t>(var, static_cast<uint8_t>(k - first));
  }
}

void DDX_Robot::SetControlsLocked(DialogWindow* dialog, bool locked) {
  if (!dialog) dialog = m_pDialog;
  if (!dialog) return;
  for (int i = 0; i < m_nCount; ++i) {
    const int32_t kind = m_pItems[i].m_nKind;
    QWidget* control = dialog->Control(m_pItems[i].m_nID);
    if (!control || !IsKind(kind)) continue;
    if (IsEditLike(kind))
      SetEditReadOnly(control, locked);
    else
      control->setEnabled(!locked);
  }
}

void DDX_Robot::EnableControls(DialogWindow* dialog) { SetControlsLocked(dialog, false); }

void DDX_Robot::LockControls(DialogWindow* dialog) { SetControlsLocked(dialog, true); }

// --- Taking back.

int DDX_Robot::HandleCommand(int id, int code, QWidget* control) {
  if (!IsTakenCode(code)) return 0;
  const int index = FindItem(id);
  if (index < 0) return 0;
  if (!control) control = FindControl(id);
  if (!control) return 0;
  const DDX_Item item = m_pItems[index];
  auto* combo = qobject_cast<QComboBox*>(control);
  const int selected = combo ? combo->currentIndex() : -1;

  bool changed = false;
  switch (ActionFor(item.m_nKind, code)) {
    case Action::None:
      break;
    case Action::Read:
    case Action::ReadValidate:
      ReadItem(index, control, ActionFor(item.m_nKind, code) == Action::ReadValidate ? 1 : 0);
      changed = true;
      break;
    case Action::TakeItemText: {
      if (selected < 0) break;
      const QString text = combo->itemText(selected);
      const int length = IsWideText(item.m_nKind) ? static_cast<int>(text.size()) : AnsiLength(text);
      if (length >= item.m_nA) break;
      StoreVarText(item, text);
      changed = true;
      break;
    }
    case Action::TakeItemDecimal:
    case Action::TakeItemHex: {
      if (selected < 0) break;
      const QString text = combo->itemText(selected);
      if (text.size() >= 100) break;
      const std::string bytes = text.toLatin1().toStdString();
      if (item.m_nKind == ComboEditNumber)
        Store<int32_t>(item.m_pVar, ParseDecimal32(bytes));
      else
        Store<uint32_t>(item.m_pVar, ParseHex32(bytes));
      changed = true;
      break;
    }
    case Action::RadioClick:
      if (CheckState(control) == 0) break;
      Store<uint8_t>(item.m_pVar, static_cast<uint8_t>(item.m_nA));
      changed = true;
      break;
  }
  if (changed && m_bNotify) NotifyChange(id);
  return 0;
}

void DDX_Robot::HandleNotify(int id, int code, QWidget* control) {
  if (code != DTN_DATETIMECHANGE) return;
  const int index = FindItem(id);
  if (index < 0) return;
  ReadItem(index, control ? control : FindControl(id), 0);
  if (m_bNotify) NotifyChange(id);
}

void DDX_Robot::ReadControl(int id, int validate) {
  const int index = FindItem(id);
  if (index < 0) return;
  ReadItem(index, FindControl(id), validate);
}

void DDX_Robot::Refuse(QWidget* control, const QString& message) {
  if (m_showingMessage) return;
  const QPointer<QWidget> guard(control);
  m_showingMessage = true;
  ShowMessageBox(m_pDialog, message, QGuiApplication::applicationDisplayName(), MessageButtons::Ok,
                 MessageIcon::Warning);
  m_showingMessage = false;
  if (guard) FocusAndSelectAll(guard);
}

void DDX_Robot::ReadItem(int index, QWidget* control, int validate) {
  if (index < 0 || index >= m_nCount || !control) return;
  // A copy: a validation message runs a nested event loop, in which a hook may
  // register bindings and move the table.
  const DDX_Item item = m_pItems[index];
  auto* combo = qobject_cast<QComboBox*>(control);
  const int selected = combo ? combo->currentIndex() : -1;

  // The range rule: an accepted value is stored; a refused one is dropped, or
  // while the user types kept when the range starts above zero (a partial
  // entry such as 5 in 10 to 99), or with validation refused with a message.
  const auto passes = [&](bool accepted, bool minimumAboveZero) {
    if (accepted) return true;
    if (validate) {
      Refuse(control, RefusalMessage(item));
      return false;
    }
    return minimumAboveZero;
  };

  switch (item.m_nKind) {
    case EditText:
    case EditTextW:
    case RichText:
    case RichTextW:
    case ComboText:
    case ComboTextW:
    case ComboExact:
    case ComboExactW:
      StoreVarText(item, ControlText(control));
      break;
    case ComboIndex:
    case ComboIndexText:
      Store<int32_t>(item.m_pVar, selected);
      if (item.m_nKind == ComboIndexText) StoreAnsi(item.m_pText, item.m_nB, ControlText(control));
      break;
    case ComboDataRef:
    case ComboData:
    case ComboDataText:
    case ComboDataTextW: {
      if (selected < 0) break;
      Store<int32_t>(item.m_pVar, ItemValue(item, combo, selected).value_or(selected));
      if (item.m_nKind == ComboDataText) StoreAnsi(item.m_pText, item.m_nB, ControlText(control));
      if (item.m_nKind == ComboDataTextW) StoreWide(item.m_pText, item.m_nB, ControlText(control));
      break;
    }
    case ComboNumber:
    case ComboEditNumber: {
      int32_t value = ReadInt(control);
      if (!NoRange(item.m_nA, item.m_nB)) {
        if (value < item.m_nA) {
          value = item.m_nA;
          SetControlText(control, TextOf(FormatDecimal(value)));
        }
        if (value > item.m_nB) {
          value = item.m_nB;
          SetControlText(control, TextOf(FormatDecimal(value)));
        }
      }
      Store<int32_t>(item.m_pVar, value);
      break;
    }
    case ComboEditHex:
    case ComboHex:
      Store<uint32_t>(item.m_pVar, ParseHex32(NumberBytes(control, kReadBufferChars)));
      break;
    case ComboReal:
      Store<double>(item.m_pVar, ReadReal(control));
      break;
    case EditNumber: {
      if (item.m_nWidth == 8) {
        Store<int64_t>(item.m_pVar, ReadInt64(control));
        break;
      }
      const int32_t value = ReadInt(control);
      const bool accepted = NoRange(item.m_nA, item.m_nB) || (value >= item.m_nA && value <= item.m_nB);
      if (passes(accepted, item.m_nA > 0)) Store<int32_t>(item.m_pVar, value);
      break;
    }
    case EditHex: {
      const auto value = static_cast<int32_t>(ParseHex32(NumberBytes(control, kReadBufferChars)));
      const bool accepted = NoRange(item.m_nA, item.m_nB) || (value >= item.m_nA && value <= item.m_nB);
      if (passes(accepted, item.m_nA > 0)) Store<int32_t>(item.m_pVar, value);
      break;
    }
    case EditReal: {
      const uint32_t options = item.m_nRealOptions;
      if (options & (DdxOption::GroupedNoDecimals | DdxOption::GroupedTwoDecimals)) break;
      const double value = ReadReal(control);
      const bool accepted = (item.m_dMin == 0 && item.m_dMax == 0) ||
                            (value >= item.m_dMin && value <= item.m_dMax) ||
                            (value == 0 && (options & DdxOption::ZeroAllowed));
      if (passes(accepted, item.m_dMin > 0)) Store<double>(item.m_pVar, value);
      break;
    }
    case EditDate: {
      const DateFields date = ParseDateText(NumberBytes(control, kReadBufferChars));
      if (passes(DateAccepted(date), false))
        Store(item.m_pVar, DDX_Date{static_cast<uint8_t>(date.day), static_cast<uint8_t>(date.month),
                                    static_cast<uint16_t>(date.year)});
      break;
    }
    case CheckByte:
      Store<uint8_t>(item.m_pVar, static_cast<uint8_t>(CheckState(control)));
      break;
    case RadioGroup:
      ExchangeRadioGroup(index, DdxSave::kFromControls);
      break;
    case CheckSpace:
      Store<char>(item.m_pVar, CheckState(control) != 0 ? '1' : ' ');
      break;
    case CheckDigit:
      Store<char>(item.m_pVar, CheckState(control) != 0 ? '1' : '0');
      break;
    case CheckBit: {
      const uint32_t bit = 1u << item.m_nOptions;
      const uint32_t word = Load<uint32_t>(item.m_pVar) & ~bit;
      Store<uint32_t>(item.m_pVar, CheckState(control) != 0 ? word | bit : word);
      break;
    }
    case PickerDate:
    case PickerTimestamp:
    case PickerSqlDate:
      ReadPicker(item, control);
      break;
    case IpAddress:
      if (auto* ip = qobject_cast<IpAddressControl*>(control)) Store<uint32_t>(item.m_pVar, ip->Address());
      break;
    default:
      break;
  }
}

// --- Text readers and grouped texts.

int32_t DDX_Robot::ReadInt(const QWidget* control) { return ReadIntText(NumberBytes(control)); }

int64_t DDX_Robot::ReadInt64(const QWidget* control) { return ReadInt64Text(NumberBytes(control)); }

double DDX_Robot::ReadReal(const QWidget* control) { return ReadRealText(NumberBytes(control)); }

namespace {

// The grouped text as the work text holds it: at most 199 characters.
std::string GroupedWorkText(double value, int decimals) {
  std::string text = GroupedText(value, decimals);
  if (text.size() > static_cast<size_t>(kWorkBufferSize - 1)) text.resize(kWorkBufferSize - 1);
  return text;
}

template <typename Char>
void CopyCut(const std::string& text, Char* out, int capacity) {
  if (capacity < 1) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
  std::copy_n(text.begin(), n, out);
  out[n] = Char{0};
}

}  // namespace

void DDX_Robot::FormatGrouped0(char* out, int capacity, double value) {
  CopyCut(GroupedWorkText(value, 0), out, capacity);
}
void DDX_Robot::FormatGrouped1(char* out, int capacity, double value) {
  CopyCut(GroupedWorkText(value, 1), out, capacity);
}
void DDX_Robot::FormatGrouped2(char* out, int capacity, double value) {
  CopyCut(GroupedWorkText(value, 2), out, capacity);
}
void DDX_Robot::FormatGrouped0W(char16_t* out, int capacity, double value) {
  CopyCut(GroupedWorkText(value, 0), out, capacity);
}
void DDX_Robot::FormatGrouped1W(char16_t* out, int capacity, double value) {
  CopyCut(GroupedWorkText(value, 1), out, capacity);
}
void DDX_Robot::FormatGrouped2W(char16_t* out, int capacity, double value) {
  CopyCut(GroupedWorkText(value, 2), out, capacity);
}
QString DDX_Robot::GroupedString0(double value) { return GroupedString(value, 0); }
QString DDX_Robot::GroupedString1(double value) { return GroupedString(value, 1); }
QString DDX_Robot::GroupedString2(double value) { return GroupedString(value, 2); }
QString DDX_Robot::GroupedString(double value, int decimals) {
  if (decimals != 1 && decimals != 2) decimals = 0;
  return TextOf(GroupedWorkText(value, decimals));
}
