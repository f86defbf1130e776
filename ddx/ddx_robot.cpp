/*
 * Builds the robot's binding table and its small side tables. Every Bind call goes through
 * AddItem, which takes a slot from NewItem's growable array and fills in id, kind and variable
 * address. The public wrapper then stores the kind's parameters in the item's general fields
 * (m_nA, m_nB, m_nWidth, m_nOptions and the real-number fields) and prepares the control it finds
 * through the dialog. Bindings need SetDialog first: without a dialog, FindControl yields null, so
 * the set-up steps get no control, and RegisterRadioGroup registers nothing. The enter-key table
 * is a fixed array that AddEnterKey fills and FindEnterKey searches, and the hook flags keep
 * NotifyChange from running inside itself.
 */
#include "ddx/ddx_robot.h"

#include <QComboBox>
#include <algorithm>
#include <bit>
#include <new>

#include "ddx/ddx_access.h"
#include "ddx/ddx_steps.h"
#include "ddx/ddx_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/window_message.h"

DDX_Robot::DDX_Robot() = default;

DDX_Robot::~DDX_Robot() = default;

void DDX_Robot::OnDataChanged(int /*id*/) {}

void DDX_Robot::SetDialog(DialogWindow* dialog) { m_pDialog = dialog; }

DialogWindow* DDX_Robot::Dialog() const { return m_pDialog.data(); }

// The returned value lets a caller put the flag back after changing it for a while; nothing here
// reads the flag.
int DDX_Robot::SetNotify(int enable) {
  const int previous = m_bNotify;
  m_bNotify = enable;
  return previous;
}

// A hook that leads back into NotifyChange (for example by changing a bound control) returns here
// at once. m_nHookId holds the id only while the hook runs and is 0 again afterwards.
void DDX_Robot::NotifyChange(int id) {
  if (m_bInHook) return;
  m_bInHook = 1;
  m_nHookId = id;
  OnDataChanged(id);
  m_bInHook = 0;
  m_nHookId = 0;
}

// The search runs before the capacity check, so a full table (kMaxEnterKeys entries) still lets an
// existing control's entry be updated. Only new controls are dropped.
void DDX_Robot::AddEnterKey(QWidget* control, uint32_t message, QWidget* target) {
  for (int i = 0; i < m_nEnterKeys; ++i) {
    if (m_enterKeys[i].focus == control) {
      m_enterKeys[i].message = message;
      m_enterKeys[i].target = target;
      return;
    }
  }
  if (m_nEnterKeys >= kMaxEnterKeys) return;
  m_enterKeys[m_nEnterKeys++] = EnterKeyEntry{control, target, message};
}

// A matching entry with message 0 or no target still returns true, so the caller sees the key as
// handled although nothing was posted. Since AddEnterKey keeps one entry per control, the first
// match is the only one.
bool DDX_Robot::FindEnterKey(QWidget* focus) {
  if (!focus) return false;
  for (int i = 0; i < m_nEnterKeys; ++i) {
    const EnterKeyEntry& entry = m_enterKeys[i];
    if (entry.focus != focus) continue;
    if (entry.message != 0 && entry.target) PostWindowMessage(entry.target, entry.message, 0, 0);
    return true;
  }
  return false;
}

// --- The table.

DDX_Item* DDX_Robot::NewItem() {
  // Capacity grows by kGrowth each time: 0 to 10 to 20. The eleventh item copies the ten in use
  // into a new 20-slot array, and the old array is freed, so an item pointer must not be kept
  // across another AddItem. If allocation fails, the table stays as it was.
  if (m_nCount >= m_nCapacity) {
    const int capacity = m_nCapacity + kGrowth;
    std::unique_ptr<DDX_Item[]> grown(new (std::nothrow) DDX_Item[static_cast<size_t>(capacity)]);
    if (!grown) return nullptr;
    std::copy_n(m_pItems.get(), m_nCount, grown.get());
    m_pItems = std::move(grown);
    m_nCapacity = capacity;
  }
  return &m_pItems[m_nCount++];
}

DDX_Item* DDX_Robot::AddItem(int id, DDX_Kind kind, void* var) {
  DDX_Item* item = NewItem();
  if (!item) return nullptr;
  *item = DDX_Item{};
  item->m_nID = id;
  item->m_nKind = kind;
  item->m_pVar = var;
  return item;
}

// A linear search that returns the first binding of the id. Later bindings of the same control are
// never found here.
int DDX_Robot::FindItem(int id) const {
  for (int i = 0; i < m_nCount; ++i)
    if (m_pItems[i].m_nID == id) return i;
  return -1;
}

// The QPointer becomes null once the dialog object is destroyed, so this is false both before
// SetDialog and after the dialog is gone.
bool DDX_Robot::DialogAlive() const { return m_pDialog && m_pDialog->IsCreated(); }

QWidget* DDX_Robot::FindControl(int id) const {
  return m_pDialog ? m_pDialog->Control(id) : nullptr;
}

// --- Registration.

void DDX_Robot::BindText(int id, DDX_Kind kind, void* text, int capacity) {
  DDX_Item* item = nullptr;
  // Only the 16-bit edit kind replaces an earlier binding, and it takes the id's first binding
  // whatever its kind. For example, BindEditText(5, …) followed by BindEditTextW(5, …) leaves one
  // EditTextW binding in the first slot. Every other case appends.
  const int existing = kind == DDX_Kind::EditTextW ? FindItem(id) : -1;
  if (existing >= 0) {
    // A 16-bit text binding takes over the control's first binding in place.
    item = &m_pItems[existing];
    *item = DDX_Item{};
    item->m_nID = id;
    item->m_nKind = kind;
    item->m_pVar = text;
  } else {
    item = AddItem(id, kind, text);
  }
  if (!item) return;
  // m_nA holds the capacity including the terminating zero, so the control's limit is one less: a
  // capacity of 33 allows 32 characters.
  item->m_nA = capacity;

  QWidget* control = FindControl(id);
  const bool wide = ddx::IsWideText(kind);
  // The ANSI mode of the edit and rich-edit controls follows the variable: 8-bit kinds switch it
  // on, 16-bit kinds switch it off.
  if (auto* edit = EditFieldOf(control)) edit->SetAnsi(!wide);
  if (auto* rich = qobject_cast<RichEditControl*>(control)) {
    rich->SetAnsi(!wide);
    rich->SetChangeNotify(true);
  }
  ddx::SetTextLimit(control, capacity - 1);
}

void DDX_Robot::BindEditText(int id, char* text, int capacity) {
  BindText(id, DDX_Kind::EditText, text, capacity);
}
void DDX_Robot::BindEditTextW(int id, char16_t* text, int capacity) {
  BindText(id, DDX_Kind::EditTextW, text, capacity);
}
void DDX_Robot::BindRichText(int id, char* text, int capacity) {
  BindText(id, DDX_Kind::RichText, text, capacity);
}
void DDX_Robot::BindRichTextW(int id, char16_t* text, int capacity) {
  BindText(id, DDX_Kind::RichTextW, text, capacity);
}
void DDX_Robot::BindComboText(int id, char* text, int capacity) {
  BindText(id, DDX_Kind::ComboText, text, capacity);
}
void DDX_Robot::BindComboTextW(int id, char16_t* text, int capacity) {
  BindText(id, DDX_Kind::ComboTextW, text, capacity);
}
void DDX_Robot::BindComboExact(int id, char* text, int capacity) {
  BindText(id, DDX_Kind::ComboExact, text, capacity);
}
void DDX_Robot::BindComboExactW(int id, char16_t* text, int capacity) {
  BindText(id, DDX_Kind::ComboExactW, text, capacity);
}

void DDX_Robot::BindComboValue(int id, DDX_Kind kind, void* var) {
  // A width of 4 marks a 32-bit variable. The signed and unsigned overloads share one kind,
  // because only the width is recorded.
  if (DDX_Item* item = AddItem(id, kind, var)) item->m_nWidth = 4;
}

void DDX_Robot::BindComboIndex(int id, int32_t* var) {
  BindComboValue(id, DDX_Kind::ComboIndex, var);
}
void DDX_Robot::BindComboIndex(int id, uint32_t* var) {
  BindComboValue(id, DDX_Kind::ComboIndex, var);
}
void DDX_Robot::BindComboNumber(int id, int32_t* var) {
  BindComboValue(id, DDX_Kind::ComboNumber, var);
}
void DDX_Robot::BindComboEditNumber(int id, int32_t* var) {
  BindComboValue(id, DDX_Kind::ComboEditNumber, var);
}
void DDX_Robot::BindComboEditNumber(int id, int32_t* var, int32_t minimum, int32_t maximum) {
  if (DDX_Item* item = AddItem(id, DDX_Kind::ComboEditNumber, var)) {
    item->m_nA = minimum;
    item->m_nB = maximum;
    item->m_nWidth = 4;
  }
}
void DDX_Robot::BindComboEditHex(int id, uint32_t* var) {
  BindComboValue(id, DDX_Kind::ComboEditHex, var);
}
void DDX_Robot::BindComboEditHex(int id, int32_t* var) {
  BindComboValue(id, DDX_Kind::ComboEditHex, var);
}
void DDX_Robot::BindComboReal(int id, double* var) { BindComboValue(id, DDX_Kind::ComboReal, var); }
void DDX_Robot::BindComboHex(int id, uint32_t* var) { BindComboValue(id, DDX_Kind::ComboHex, var); }
void DDX_Robot::BindComboHex(int id, int32_t* var) { BindComboValue(id, DDX_Kind::ComboHex, var); }
void DDX_Robot::BindComboDataRef(int id, int32_t* var) {
  BindComboValue(id, DDX_Kind::ComboDataRef, var);
}
void DDX_Robot::BindComboDataRef(int id, uint32_t* var) {
  BindComboValue(id, DDX_Kind::ComboDataRef, var);
}
void DDX_Robot::BindComboData(int id, int32_t* var) {
  BindComboValue(id, DDX_Kind::ComboData, var);
}
void DDX_Robot::BindComboData(int id, uint32_t* var) {
  BindComboValue(id, DDX_Kind::ComboData, var);
}

void DDX_Robot::BindComboTextPair(int id, DDX_Kind kind, int32_t* var, void* text, int capacity) {
  if (DDX_Item* item = AddItem(id, kind, var)) {
    item->m_pText = text;
    // The text capacity goes into m_nB, not m_nA as in BindText, and the text address into
    // m_pText; m_pVar holds the number.
    item->m_nB = capacity;
  }
}

void DDX_Robot::BindComboIndexText(int id, int32_t* var, char* text, int capacity) {
  BindComboTextPair(id, DDX_Kind::ComboIndexText, var, text, capacity);
}
void DDX_Robot::BindComboDataText(int id, int32_t* var, char* text, int capacity) {
  BindComboTextPair(id, DDX_Kind::ComboDataText, var, text, capacity);
}
void DDX_Robot::BindComboDataTextW(int id, int32_t* var, char16_t* text, int capacity) {
  BindComboTextPair(id, DDX_Kind::ComboDataTextW, var, text, capacity);
}

void DDX_Robot::BindNumber(int id, void* var, uint32_t marker, int width, int32_t minimum,
                           int32_t maximum, uint32_t options) {
  // The width is checked before AddItem, so a bad width leaves the table untouched.
  if (width != 4 && width != 8) return;
  DDX_Item* item = AddItem(id, DDX_Kind::EditNumber, var);
  if (!item) return;
  item->m_nA = minimum;
  item->m_nB = maximum;
  item->m_nOptions = options;
  item->m_nMarker = marker;
  item->m_nWidth = width;

  QWidget* control = FindControl(id);
  ddx::SetTextLimit(control, ddx::NumberTextLimit(width, minimum, maximum));
  // Digits-only is set only for a non-negative range with a positive maximum, such as 0 to 100.
  // The "no range" default of 0 to 0 fails the second test, so a minus sign stays possible.
  if (minimum >= 0 && maximum > 0)
    if (auto* edit = qobject_cast<EditControl*>(control)) edit->SetDigitsOnly(true);
}

void DDX_Robot::BindEditNumber(int id, int32_t* var) { BindNumber(id, var, 0, 4, 0, 0, 0); }
void DDX_Robot::BindEditNumber(int id, uint32_t* var) { BindNumber(id, var, 0, 4, 0, 0, 0); }
void DDX_Robot::BindEditNumber(int id, int32_t* var, uint32_t options) {
  BindNumber(id, var, 0, 4, 0, 0, options);
}
void DDX_Robot::BindEditNumber(int id, uint32_t* var, uint32_t options) {
  BindNumber(id, var, 0, 4, 0, 0, options);
}
void DDX_Robot::BindEditNumber(int id, int32_t* var, int32_t minimum, int32_t maximum,
                               uint32_t options) {
  BindNumber(id, var, 0, 4, minimum, maximum, options);
}
void DDX_Robot::BindEditNumber(int id, uint32_t* var, int32_t minimum, int32_t maximum,
                               uint32_t options) {
  BindNumber(id, var, 0, 4, minimum, maximum, options);
}
void DDX_Robot::BindEditNumber64(int id, int64_t* var, uint32_t options) {
  BindNumber(id, var, 0, 8, 0, 0, options);
}
void DDX_Robot::BindEditNumber64(int id, uint64_t* var, uint32_t options) {
  // The marker is the only thing that separates the unsigned 64-bit binding (1) from the signed
  // one (0); both have width 8.
  BindNumber(id, var, 1, 8, 0, 0, options);
}

void DDX_Robot::BindEditHex(int id, uint32_t* var) { BindEditHex(id, var, 0, 0, 0); }
void DDX_Robot::BindEditHex(int id, uint32_t* var, uint32_t options) {
  BindEditHex(id, var, 0, 0, options);
}
void DDX_Robot::BindEditHex(int id, int32_t* var, int32_t minimum, int32_t maximum,
                            uint32_t options) {
  // The signed variable is bound as the same 32 bits read as unsigned.
  BindEditHex(id, reinterpret_cast<uint32_t*>(var), minimum, maximum, options);
}
void DDX_Robot::BindEditHex(int id, uint32_t* var, int32_t minimum, int32_t maximum,
                            uint32_t options) {
  DDX_Item* item = AddItem(id, DDX_Kind::EditHex, var);
  if (!item) return;
  item->m_nA = minimum;
  item->m_nB = maximum;
  item->m_nOptions = options;
  item->m_nWidth = 4;

  QWidget* control = FindControl(id);
  ddx::SetTextLimit(control, ddx::HexTextLimit(minimum, maximum));
  // Hex digits are typed and shown in upper case.
  if (auto* edit = qobject_cast<EditControl*>(control)) edit->SetUpperCase(true);
}

void DDX_Robot::BindEditReal(int id, double* var, uint32_t options) {
  BindEditReal(id, var, nullptr, 0, 0, options);
}
void DDX_Robot::BindEditReal(int id, double* var, const char* format, double minimum,
                             double maximum, uint32_t options) {
  DDX_Item* item = AddItem(id, DDX_Kind::EditReal, var);
  if (!item) return;
  // The real binding keeps its options in m_nRealOptions and its range as doubles. Unlike the
  // number kinds, it sets no text limit on the control.
  item->m_pFormat = format;
  item->m_dMin = minimum;
  item->m_dMax = maximum;
  item->m_nRealOptions = options;
}

void DDX_Robot::BindEditDate(int id, DDX_Date* var) {
  // Ten characters fit the longest full date the reader accepts in day.month.year form, for
  // example "31.12.2100".
  if (AddItem(id, DDX_Kind::EditDate, var)) ddx::SetTextLimit(FindControl(id), 10);
}

// The byte a 32-bit variable is cut to: its least significant one.
static void* LowByte(void* var32) {
  // On a little-endian machine the least significant byte sits at the variable's own address, so
  // the pointer is returned unchanged. A big-endian build fails to compile instead of binding the
  // high byte.
  static_assert(std::endian::native == std::endian::little);
  return var32;
}

void DDX_Robot::BindCheckLowByte(int id, void* var32) {
  // The upper 24 bits are cleared first, so the whole 32-bit value equals the byte the binding
  // reads and writes: 0x1234 becomes 0x34.
  ddx::Store<uint32_t>(var32, ddx::Load<uint32_t>(var32) & 0xFFu);
  AddItem(id, DDX_Kind::CheckByte, LowByte(var32));
}

void DDX_Robot::BindCheck(int id, uint8_t* var) { AddItem(id, DDX_Kind::CheckByte, var); }
void DDX_Robot::BindCheck(int id, int8_t* var) { AddItem(id, DDX_Kind::CheckByte, var); }
void DDX_Robot::BindCheck(int id, char* var) { AddItem(id, DDX_Kind::CheckByte, var); }
void DDX_Robot::BindCheck(int id, uint32_t* var) { BindCheckLowByte(id, var); }
void DDX_Robot::BindCheck(int id, int32_t* var) { BindCheckLowByte(id, var); }

void DDX_Robot::RegisterRadioGroup(int firstId, void* var8) {
  if (!m_pDialog) return;
  // The group-start style of the first control does not end the group it
  // starts; that of any later control does.
  QWidget* const start = m_pDialog->Control(firstId);
  // Only radio buttons take an index. Other controls inside the group are skipped, so a sequence
  // of radio, label, radio gives indices 0 and 1.
  int index = 0;
  for (QWidget* control = start; control; control = m_pDialog->NextSibling(control)) {
    if (control != start && (m_pDialog->ControlStyleBits(control) & ControlStyle::kGroup)) break;
    if (!m_pDialog->IsRadioButton(control)) continue;
    DDX_Item* item = AddItem(m_pDialog->ControlId(control), DDX_Kind::RadioGroup, var8);
    // If the table cannot grow, the loop stops, and the buttons already registered stay bound.
    if (!item) return;
    item->m_nA = index++;
  }
}

void DDX_Robot::BindRadioGroup(int firstId, int8_t* var) { RegisterRadioGroup(firstId, var); }
void DDX_Robot::BindRadioGroup(int firstId, uint8_t* var) { RegisterRadioGroup(firstId, var); }
void DDX_Robot::BindRadioGroup(int firstId, int32_t* var) {
  // The same low-byte cut as for a 32-bit check box, so the stored index and the whole variable
  // agree.
  ddx::Store<uint32_t>(var, ddx::Load<uint32_t>(var) & 0xFFu);
  RegisterRadioGroup(firstId, LowByte(var));
}
void DDX_Robot::BindRadioGroup(int firstId, uint32_t* var) {
  ddx::Store<uint32_t>(var, ddx::Load<uint32_t>(var) & 0xFFu);
  RegisterRadioGroup(firstId, LowByte(var));
}

void DDX_Robot::BindCheckSpace(int id, char* var) {
  // Any value other than ' ' or '1' becomes ' ' before binding: 'X' is stored as ' '.
  if (*var != ' ' && *var != '1') *var = ' ';
  AddItem(id, DDX_Kind::CheckSpace, var);
}

void DDX_Robot::BindCheckDigit(int id, char* var) {
  // Any value other than '0' or '1' becomes '0': a space is stored as '0'.
  if (*var != '0' && *var != '1') *var = '0';
  AddItem(id, DDX_Kind::CheckDigit, var);
}

void DDX_Robot::BindCheckBit(int id, uint32_t* var, int bit) {
  if (DDX_Item* item = AddItem(id, DDX_Kind::CheckBit, var))
    item->m_nOptions = static_cast<uint32_t>(bit) & 31u;
}

// The picker and IP-address kinds only record the binding; the control is not set up here.
void DDX_Robot::BindPickerDate(int id, DDX_Date* var) { AddItem(id, DDX_Kind::PickerDate, var); }
void DDX_Robot::BindPickerTimestamp(int id, DDX_SqlTimestamp* var) {
  AddItem(id, DDX_Kind::PickerTimestamp, var);
}
void DDX_Robot::BindPickerSqlDate(int id, DDX_SqlDate* var) {
  AddItem(id, DDX_Kind::PickerSqlDate, var);
}
void DDX_Robot::BindIpAddress(int id, uint32_t* var) { AddItem(id, DDX_Kind::IpAddress, var); }
