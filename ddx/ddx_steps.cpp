#include "ddx/ddx_steps.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <optional>

#include "ddx/ddx_access.h"
#include "ddx/ddx_robot.h"
#include "ddx/ddx_text.h"
#include "ddx/item_records.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/notify_codes.h"

namespace ddx {
namespace {

bool NoRange(int32_t minimum, int32_t maximum) { return minimum == 0 && maximum == 0; }

QString TextOf(const std::string& latin1) { return QString::fromLatin1(latin1); }

QString VarText(const DDX_Item& item) {
  return IsWideText(item.m_nKind) ? WideVarText(item.m_pVar, item.m_nA)
                                  : AnsiVarText(item.m_pVar, item.m_nA);
}

std::string LatinBytes(const QString& text) { return text.toLatin1().toStdString(); }

// The range rule of kinds 20 to 23: an accepted value is stored; otherwise
// with validation it is refused with the kind's message, and while the user
// types it is kept only when the range starts above zero (a partial entry such
// as 5 in 10 to 99).
QString RefusalMessage(const DDX_Item& item) {
  switch (item.m_nKind) {
    case DDX_Kind::EditHex:
      return RangeMessageHex(item.m_nA, item.m_nB);
    case DDX_Kind::EditReal:
      return RangeMessageReal(item.m_dMin, item.m_dMax);
    case DDX_Kind::EditDate:
      return DateMessage();
    default:
      return RangeMessageDecimal(item.m_nA, item.m_nB);
  }
}

bool PassesRange(const StepArgs& a, bool accepted, bool minimumAboveZero) {
  if (accepted) return true;
  if (a.validate) {
    a.robot.ShowRefusal(a.control, RefusalMessage(a.item));
    return false;
  }
  return minimumAboveZero;
}

// --- Text kinds (1 to 6; 13 and 14 read the same way).

void WriteText(const StepArgs& a) { SetControlText(a.control, VarText(a.item)); }

void ReadText(const StepArgs& a) { StoreVarText(a.item, ControlText(a.control)); }

// --- Combo selections.

void WriteIndex(const StepArgs& a) {
  if (a.combo) SelectIndex(a.combo, Load<int32_t>(a.item.m_pVar));
}

void ReadIndex(const StepArgs& a) {
  Store<int32_t>(a.item.m_pVar, a.combo ? a.combo->currentIndex() : -1);
  if (a.item.m_nKind == DDX_Kind::ComboIndexText)
    StoreAnsi(a.item.m_pText, a.item.m_nB, ControlText(a.control));
}

// Selects the first item whose text reads as the variable (kinds 8, 11, 12) or
// equals its text (13, 14); none clears the selection.
void WriteComboMatch(const StepArgs& a) {
  if (!a.combo) return;
  const DDX_Item& item = a.item;
  std::function<bool(const QString&)> matches;
  switch (item.m_nKind) {
    case DDX_Kind::ComboNumber:
      matches = [wanted = Load<int32_t>(item.m_pVar)](const QString& text) {
        return ParseDecimal32(LatinBytes(text)) == wanted;
      };
      break;
    case DDX_Kind::ComboReal:
      matches = [wanted = Load<double>(item.m_pVar)](const QString& text) {
        return ParseReal(LatinBytes(text)) == wanted;
      };
      break;
    case DDX_Kind::ComboHex:
      matches = [wanted = Load<uint32_t>(item.m_pVar)](const QString& text) {
        return ParseHex32(LatinBytes(text)) == wanted;
      };
      break;
    default:
      matches = [wanted = VarText(item).left(kWorkBufferSize - 1)](const QString& text) {
        return text.compare(wanted, Qt::CaseInsensitive) == 0;
      };
      break;
  }
  SelectFirstItem(a.combo, matches);
}

// The value a combo item stands for in the data kinds: the item data itself,
// or for kind 15 the key of the record it points to. Nothing when the data
// cannot be read or names no record: only a control that handed a record out
// can vouch for the address, so data of any other control is never followed.
std::optional<int32_t> ItemValue(const DDX_Item& item, const QComboBox* combo, int index) {
  const std::optional<quintptr> data = ReadItemData(combo, index);
  if (!data) return std::nullopt;
  if (item.m_nKind != DDX_Kind::ComboDataRef) return static_cast<int32_t>(*data);
  const auto* owner = dynamic_cast<const ItemRecordOwner*>(combo);
  return owner ? owner->RecordKey(*data) : std::nullopt;
}

// Selects the item whose value is the variable; a value the list does not
// offer is replaced by the first item's value (0 for an empty list).
void WriteDataSearch(const StepArgs& a) {
  if (!a.combo) return;
  const DDX_Item& item = a.item;
  const auto wanted = Load<int32_t>(item.m_pVar);
  std::optional<int32_t> first;
  bool found = false;
  for (int i = 0; i < a.combo->count() && !found; ++i) {
    const std::optional<int32_t> value = ItemValue(item, a.combo, i);
    if (!value) break;
    if (!first) first = value;
    if (*value == wanted) {
      SelectIndex(a.combo, i);
      found = true;
    }
  }
  if (!found) {
    SelectIndex(a.combo, 0);
    Store<int32_t>(item.m_pVar, first.value_or(0));
  }
  if (item.m_nKind == DDX_Kind::ComboDataTextW)
    StoreWide(item.m_pText, item.m_nB, a.combo->currentText());
}

void ReadData(const StepArgs& a) {
  const int selected = a.combo ? a.combo->currentIndex() : -1;
  if (selected < 0) return;
  Store<int32_t>(a.item.m_pVar, ItemValue(a.item, a.combo, selected).value_or(selected));
  if (a.item.m_nKind == DDX_Kind::ComboDataText)
    StoreAnsi(a.item.m_pText, a.item.m_nB, ControlText(a.control));
  if (a.item.m_nKind == DDX_Kind::ComboDataTextW)
    StoreWide(a.item.m_pText, a.item.m_nB, ControlText(a.control));
}

// --- Numbers.

void WriteDecimal(const StepArgs& a) {
  const DDX_Item& item = a.item;
  const int64_t value =
      item.m_nWidth == 8 ? Load<int64_t>(item.m_pVar) : Load<int32_t>(item.m_pVar);
  const bool blank = value == 0 && (item.m_nOptions & DdxOption::BlankZero);
  SetControlText(a.control, blank ? QString() : TextOf(FormatDecimal(value)));
}

void WriteHex(const StepArgs& a) {
  const auto value = Load<uint32_t>(a.item.m_pVar);
  const bool blank = value == 0 && (a.item.m_nOptions & DdxOption::BlankZero);
  SetControlText(a.control, blank ? QString() : TextOf(FormatHex(value)));
}

// Kinds 8 and 9: a value outside the range is pulled to its nearer end and the
// text replaced, without a message.
void ReadClampedNumber(const StepArgs& a) {
  const DDX_Item& item = a.item;
  int32_t value = DDX_Robot::ReadInt(a.control);
  if (!NoRange(item.m_nA, item.m_nB)) {
    const int32_t typed = value;
    if (value < item.m_nA) value = item.m_nA;
    if (value > item.m_nB) value = item.m_nB;
    if (value != typed) SetControlText(a.control, TextOf(FormatDecimal(value)));
  }
  Store<int32_t>(item.m_pVar, value);
}

uint32_t HexOfControl(const QWidget* control) {
  return ParseHex32(NumberBytes(control, kReadBufferChars));
}

void ReadHexValue(const StepArgs& a) { Store<uint32_t>(a.item.m_pVar, HexOfControl(a.control)); }

void ReadComboReal(const StepArgs& a) {
  Store<double>(a.item.m_pVar, DDX_Robot::ReadReal(a.control));
}

bool InIntRange(const DDX_Item& item, int32_t value) {
  return NoRange(item.m_nA, item.m_nB) || (value >= item.m_nA && value <= item.m_nB);
}

void ReadEditNumber(const StepArgs& a) {
  if (a.item.m_nWidth == 8) {
    Store<int64_t>(a.item.m_pVar, DDX_Robot::ReadInt64(a.control));
    return;
  }
  const int32_t value = DDX_Robot::ReadInt(a.control);
  if (PassesRange(a, InIntRange(a.item, value), a.item.m_nA > 0))
    Store<int32_t>(a.item.m_pVar, value);
}

void ReadEditHex(const StepArgs& a) {
  // Compared as signed 32-bit numbers.
  const auto value = static_cast<int32_t>(HexOfControl(a.control));
  if (PassesRange(a, InIntRange(a.item, value), a.item.m_nA > 0))
    Store<int32_t>(a.item.m_pVar, value);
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

void WriteReal(const StepArgs& a) { SetControlText(a.control, RealText(a.item)); }

// Grouped texts are for showing only; they are never read back.
void ReadEditReal(const StepArgs& a) {
  const DDX_Item& item = a.item;
  const uint32_t options = item.m_nRealOptions;
  if (options & (DdxOption::GroupedNoDecimals | DdxOption::GroupedTwoDecimals)) return;
  const double value = DDX_Robot::ReadReal(a.control);
  const bool accepted = (item.m_dMin == 0 && item.m_dMax == 0) ||
                        (value >= item.m_dMin && value <= item.m_dMax) ||
                        (value == 0 && (options & DdxOption::ZeroAllowed));
  if (PassesRange(a, accepted, item.m_dMin > 0)) Store<double>(item.m_pVar, value);
}

// --- Dates.

void WriteDate(const StepArgs& a) {
  SetControlText(a.control, TextOf(FormatDate(Load<DDX_Date>(a.item.m_pVar))));
}

void ReadEditDate(const StepArgs& a) {
  const DateFields date = ParseDateText(NumberBytes(a.control, kReadBufferChars));
  if (!PassesRange(a, DateAccepted(date), false)) return;
  Store(a.item.m_pVar, DDX_Date{static_cast<uint8_t>(date.day), static_cast<uint8_t>(date.month),
                                static_cast<uint16_t>(date.year)});
}

struct YearMonthDay {
  int year = 0;
  int month = 0;
  int day = 0;
};

YearMonthDay PickerVarDate(const DDX_Item& item) {
  switch (item.m_nKind) {
    case DDX_Kind::PickerDate: {
      const auto date = Load<DDX_Date>(item.m_pVar);
      return {date.year, date.month, date.day};
    }
    case DDX_Kind::PickerTimestamp: {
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
void WritePicker(const StepArgs& a) {
  auto* picker = qobject_cast<QDateTimeEdit*>(a.control);
  if (!picker) return;
  const YearMonthDay ymd = PickerVarDate(a.item);
  const QDate date(ymd.year, ymd.month, ymd.day);
  if (!date.isValid() || date < picker->minimumDate() || date > picker->maximumDate()) return;
  if (picker->date() != date) picker->setDate(date);
}

// A picker without a valid date stores the all-zero "no date".
void ReadPicker(const StepArgs& a) {
  auto* picker = qobject_cast<const QDateTimeEdit*>(a.control);
  if (!picker) return;
  const QDate date = picker->date();
  const auto year = static_cast<uint16_t>(date.isValid() ? date.year() : 0);
  const auto month = static_cast<uint16_t>(date.isValid() ? date.month() : 0);
  const auto day = static_cast<uint16_t>(date.isValid() ? date.day() : 0);
  switch (a.item.m_nKind) {
    case DDX_Kind::PickerDate:
      Store(a.item.m_pVar, DDX_Date{static_cast<uint8_t>(day), static_cast<uint8_t>(month), year});
      break;
    case DDX_Kind::PickerTimestamp:
      Store(a.item.m_pVar, DDX_SqlTimestamp{year, month, day, {}});
      break;
    default:
      Store(a.item.m_pVar, DDX_SqlDate{year, month, day});
      break;
  }
}

// --- Buttons.

void WriteCheckByte(const StepArgs& a) { SetCheckState(a.control, Load<uint8_t>(a.item.m_pVar)); }

void ReadCheckByte(const StepArgs& a) {
  Store<uint8_t>(a.item.m_pVar, static_cast<uint8_t>(CheckState(a.control)));
}

void WriteRadio(const StepArgs& a) { a.robot.ExchangeRadioGroup(a.index, DdxSave::kToControls); }

void ReadRadio(const StepArgs& a) { a.robot.ExchangeRadioGroup(a.index, DdxSave::kFromControls); }

void WriteCheckChar(const StepArgs& a) {
  SetCheckState(a.control, Load<char>(a.item.m_pVar) == '1' ? 1 : 0);
}

// '1' checked; ' ' (kind 26) or '0' (kind 27) not checked.
void ReadCheckChar(const StepArgs& a) {
  const char unchecked = a.item.m_nKind == DDX_Kind::CheckSpace ? ' ' : '0';
  Store<char>(a.item.m_pVar, CheckState(a.control) != 0 ? '1' : unchecked);
}

void WriteCheckBit(const StepArgs& a) {
  SetCheckState(a.control,
                static_cast<int>((Load<uint32_t>(a.item.m_pVar) >> a.item.m_nOptions) & 1u));
}

void ReadCheckBit(const StepArgs& a) {
  const uint32_t bit = 1u << a.item.m_nOptions;
  const uint32_t word = Load<uint32_t>(a.item.m_pVar) & ~bit;
  Store<uint32_t>(a.item.m_pVar, CheckState(a.control) != 0 ? word | bit : word);
}

// --- The address control.

void WriteIp(const StepArgs& a) {
  auto* ip = qobject_cast<IpAddressControl*>(a.control);
  if (!ip) return;
  const auto address = Load<uint32_t>(a.item.m_pVar);
  if (ip->IsBlank() || ip->Address() != address) ip->SetAddress(address);
}

void ReadIp(const StepArgs& a) {
  if (auto* ip = qobject_cast<IpAddressControl*>(a.control))
    Store<uint32_t>(a.item.m_pVar, ip->Address());
}

// --- What the notifications take.

bool TakeRead(const StepArgs& a) {
  a.robot.ReadItem(a.index, a.control, 0);
  return true;
}

bool TakeReadValidate(const StepArgs& a) {
  a.robot.ReadItem(a.index, a.control, 1);
  return true;
}

// Kinds 5 and 6: the picked item's text, when it fits the variable with its
// terminating zero.
bool TakeItemText(const StepArgs& a) {
  const int selected = a.combo ? a.combo->currentIndex() : -1;
  if (selected < 0) return false;
  const QString text = a.combo->itemText(selected);
  const int length = IsWideText(a.item.m_nKind) ? static_cast<int>(text.size()) : AnsiLength(text);
  if (length >= a.item.m_nA) return false;
  StoreVarText(a.item, text);
  return true;
}

// The picked item's text as a number reads from a buffer of this many
// characters; a longer text is not taken.
constexpr int kItemNumberBuffer = 100;

std::optional<std::string> PickedNumberText(const StepArgs& a) {
  const int selected = a.combo ? a.combo->currentIndex() : -1;
  if (selected < 0) return std::nullopt;
  const QString text = a.combo->itemText(selected);
  if (text.size() >= kItemNumberBuffer) return std::nullopt;
  return LatinBytes(text);
}

// Kind 9: the picked item's text read as a decimal number.
bool TakeItemDecimal(const StepArgs& a) {
  const std::optional<std::string> text = PickedNumberText(a);
  if (!text) return false;
  Store<int32_t>(a.item.m_pVar, ParseDecimal32(*text));
  return true;
}

// Kind 10: the picked item's text read as a hexadecimal number.
bool TakeItemHex(const StepArgs& a) {
  const std::optional<std::string> text = PickedNumberText(a);
  if (!text) return false;
  Store<uint32_t>(a.item.m_pVar, ParseHex32(*text));
  return true;
}

// A click on a radio button of a group stores the button's index when it is
// checked.
bool TakeRadioClick(const StepArgs& a) {
  if (CheckState(a.control) == 0) return false;
  Store<uint8_t>(a.item.m_pVar, static_cast<uint8_t>(a.item.m_nA));
  return true;
}

constexpr Take N = nullptr;
constexpr Take R = TakeRead;
constexpr Take V = TakeReadValidate;

// Indexed by kind number; row 0 is no kind. Columns after the two steps:
// EN_CHANGE, EN_KILLFOCUS, CBN_EDITCHANGE, CBN_SELCHANGE, BN_CLICKED.
const KindSteps kKindSteps[kLastDdxKind + 1] = {
    {nullptr, nullptr, N, N, N, N, N},
    /* 1 EditText        */ {WriteText, ReadText, R, N, N, N, N},
    /* 2 EditTextW       */ {WriteText, ReadText, R, N, N, N, N},
    /* 3 RichText        */ {WriteText, ReadText, R, N, N, N, N},
    /* 4 RichTextW       */ {WriteText, ReadText, R, N, N, N, N},
    /* 5 ComboText       */ {WriteText, ReadText, N, N, R, TakeItemText, N},
    /* 6 ComboTextW      */ {WriteText, ReadText, N, N, R, TakeItemText, N},
    /* 7 ComboIndex      */ {WriteIndex, ReadIndex, N, N, N, R, N},
    /* 8 ComboNumber     */ {WriteComboMatch, ReadClampedNumber, N, N, N, R, N},
    /* 9 ComboEditNumber */ {WriteDecimal, ReadClampedNumber, N, N, R, TakeItemDecimal, N},
    /* 10 ComboEditHex   */ {WriteHex, ReadHexValue, N, N, R, TakeItemHex, N},
    /* 11 ComboReal      */ {WriteComboMatch, ReadComboReal, N, N, N, R, N},
    /* 12 ComboHex       */ {WriteComboMatch, ReadHexValue, N, N, N, R, N},
    /* 13 ComboExact     */ {WriteComboMatch, ReadText, N, N, N, R, N},
    /* 14 ComboExactW    */ {WriteComboMatch, ReadText, N, N, N, R, N},
    /* 15 ComboDataRef   */ {WriteDataSearch, ReadData, N, N, N, R, N},
    /* 16 ComboData      */ {WriteDataSearch, ReadData, N, N, N, R, N},
    /* 17 ComboIndexText */ {WriteIndex, ReadIndex, N, N, N, R, N},
    /* 18 ComboDataText  */ {WriteDataSearch, ReadData, N, N, N, R, N},
    /* 19 ComboDataTextW */ {WriteDataSearch, ReadData, N, N, N, R, N},
    /* 20 EditNumber     */ {WriteDecimal, ReadEditNumber, R, V, N, N, N},
    /* 21 EditHex        */ {WriteHex, ReadEditHex, R, V, N, N, N},
    /* 22 EditReal       */ {WriteReal, ReadEditReal, R, V, N, N, N},
    /* 23 EditDate       */ {WriteDate, ReadEditDate, R, V, N, N, N},
    /* 24 CheckByte      */ {WriteCheckByte, ReadCheckByte, N, N, N, N, R},
    /* 25 RadioGroup     */ {WriteRadio, ReadRadio, N, N, N, N, TakeRadioClick},
    /* 26 CheckSpace     */ {WriteCheckChar, ReadCheckChar, N, N, N, N, R},
    /* 27 CheckDigit     */ {WriteCheckChar, ReadCheckChar, N, N, N, N, R},
    /* 28 CheckBit       */ {WriteCheckBit, ReadCheckBit, N, N, N, N, R},
    // The pickers report through HandleNotify, never through commands.
    /* 29 PickerDate     */ {WritePicker, ReadPicker, N, N, N, N, N},
    /* 30 PickerTimestamp*/ {WritePicker, ReadPicker, N, N, N, N, N},
    /* 31 PickerSqlDate  */ {WritePicker, ReadPicker, N, N, N, N, N},
    /* 32 IpAddress      */ {WriteIp, ReadIp, R, V, N, N, N},
};

}  // namespace

const KindSteps* StepsOf(DDX_Kind kind) {
  const auto number = static_cast<int32_t>(kind);
  if (number < kFirstDdxKind || number > kLastDdxKind) return nullptr;
  return &kKindSteps[number];
}

Take TakeOf(DDX_Kind kind, int code) {
  const KindSteps* steps = StepsOf(kind);
  if (!steps) return nullptr;
  switch (code) {
    case EN_CHANGE:
      return steps->onChange;
    case EN_KILLFOCUS:
      return steps->onKillFocus;
    case CBN_EDITCHANGE:
      return steps->onEditChange;
    case CBN_SELCHANGE:
      return steps->onSelChange;
    case BN_CLICKED:
      return steps->onClicked;
    default:
      return nullptr;
  }
}

bool IsEditLike(DDX_Kind kind) {
  using enum DDX_Kind;
  return (kind >= EditText && kind <= RichTextW) || (kind >= EditNumber && kind <= EditDate) ||
         kind == IpAddress;
}

bool IsWideText(DDX_Kind kind) {
  using enum DDX_Kind;
  return kind == EditTextW || kind == RichTextW || kind == ComboTextW || kind == ComboExactW;
}

void StoreVarText(const DDX_Item& item, const QString& text) {
  if (IsWideText(item.m_nKind))
    StoreWide(item.m_pVar, item.m_nA, text);
  else
    StoreAnsi(item.m_pVar, item.m_nA, text);
}

}  // namespace ddx
