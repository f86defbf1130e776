// The transfers of the data-exchange engine: variables shown in controls
// (Exchange with save flag 0), user changes taken back (HandleCommand,
// HandleNotify, ReadItem) and the validation messages. The per-kind steps are
// in ddx_steps.cpp.

#include <QComboBox>
#include <QGuiApplication>
#include <QPointer>
#include <algorithm>

#include "ddx/ddx_access.h"
#include "ddx/ddx_robot.h"
#include "ddx/ddx_steps.h"
#include "ddx/ddx_text.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/notify_codes.h"

using namespace ddx;

// --- Showing.

void DDX_Robot::Exchange(int save, int onlyId) {
  if (!DialogAlive()) return;
  // Reading ignores onlyId and the hook item: every item whose control exists is read with
  // validation (validate 1).
  if (save != DdxSave::kToControls) {
    for (int i = 0; i < m_nCount; ++i) {
      if (QWidget* control = FindControl(m_pItems[i].m_nID)) ReadItem(i, control, 1);
    }
    return;
  }
  // Notification stays off while the controls are written, so the writes are not reported item by
  // item; the old setting is restored, and one NotifyChange(0) covers the whole pass.
  const int previous = SetNotify(0);
  for (int i = 0; i < m_nCount; ++i) {
    const DDX_Item& item = m_pItems[i];
    // The hook item is never written; a nonzero onlyId limits the pass to that one ID.
    if (item.m_nID == m_nHookId || (onlyId != 0 && item.m_nID != onlyId)) continue;
    if (QWidget* control = FindControl(item.m_nID)) WriteItem(i, control);
  }
  SetNotify(previous);
  NotifyChange(0);
}

void DDX_Robot::WriteItem(int index, QWidget* control) {
  const DDX_Item item = m_pItems[index];
  if (const KindSteps* steps = StepsOf(item.m_nKind))
    steps->write({*this, index, item, control, qobject_cast<QComboBox*>(control), 0});
}

void DDX_Robot::ExchangeRadioGroup(int index, int save) {
  if (index < 0 || index >= m_nCount || m_pItems[index].m_nKind != DDX_Kind::RadioGroup) return;
  // Each button of a group is its own RadioGroup item whose m_nA is its position, so the first
  // button lies m_nA items back: an item at index 5 with m_nA 2 gives first 3.
  const int first = index - m_pItems[index].m_nA;
  if (first < 0) return;
  void* const var = m_pItems[index].m_pVar;
  // 0xFF marks "no button"; read as int8_t it is -1, which matches no position, so showing it
  // unchecks every button.
  if (save != DdxSave::kToControls) Store<uint8_t>(var, 0xFF);
  const auto shown = Load<int8_t>(var);
  // The walk stops at the first item that is not a RadioGroup item or whose m_nA breaks the 0, 1,
  // 2 sequence. When reading, the last checked button wins.
  for (int k = first;
       k < m_nCount && m_pItems[k].m_nKind == DDX_Kind::RadioGroup && m_pItems[k].m_nA == k - first;
       ++k) {
    // A missing button is null; both check helpers leave it alone, and CheckState reports it as 0.
    QWidget* button = FindControl(m_pItems[k].m_nID);
    if (save == DdxSave::kToControls)
      SetCheckState(button, shown == k - first ? 1 : 0);
    else if (CheckState(button) != 0)
      Store<uint8_t>(var, static_cast<uint8_t>(k - first));
  }
}

void DDX_Robot::SetControlsLocked(DialogWindow* dialog, bool locked) {
  // With no dialog given, the robot's own dialog is used. Items of a kind without steps are
  // skipped.
  if (!dialog) dialog = m_pDialog;
  if (!dialog) return;
  for (int i = 0; i < m_nCount; ++i) {
    const DDX_Kind kind = m_pItems[i].m_nKind;
    QWidget* control = dialog->Control(m_pItems[i].m_nID);
    if (!control || !StepsOf(kind)) continue;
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
  const int index = FindItem(id);
  if (index < 0) return 0;
  // Only kinds that take something back for this notification code get a step; the method returns
  // 0 on every path.
  const Take take = TakeOf(m_pItems[index].m_nKind, code);
  if (!take) return 0;
  if (!control) control = FindControl(id);
  if (!control) return 0;
  const DDX_Item item = m_pItems[index];
  // The step returns whether it took a change; only then, and only with notification on, is the
  // change reported.
  if (take({*this, index, item, control, qobject_cast<QComboBox*>(control), 0}) && m_bNotify)
    NotifyChange(id);
  return 0;
}

void DDX_Robot::HandleNotify(int id, int code, QWidget* control) {
  // Only a date-time change is taken back, without validation.
  if (code != DTN_DATETIMECHANGE) return;
  const int index = FindItem(id);
  if (index < 0) return;
  ReadItem(index, control ? control : FindControl(id), 0);
  // The change is reported even when no control was found and ReadItem did nothing.
  if (m_bNotify) NotifyChange(id);
}

void DDX_Robot::ReadControl(int id, int validate) {
  const int index = FindItem(id);
  if (index < 0) return;
  ReadItem(index, FindControl(id), validate);
}

void DDX_Robot::ShowRefusal(QWidget* control, const QString& message) {
  // A refusal that arrives while a message is already showing is dropped.
  if (m_showingMessage) return;
  // The guard catches a control destroyed while the box was open; focus then goes nowhere.
  const QPointer<QWidget> guard(control);
  m_showingMessage = true;
  ShowMessageBox(m_pDialog, message, QGuiApplication::applicationDisplayName(), MessageButtons::Ok,
                 MessageIcon::Warning);
  m_showingMessage = false;
  if (guard) FocusAndSelectAll(guard);
}

void DDX_Robot::ReadItem(int index, QWidget* control, int validate) {
  // An out-of-range index or a null control does nothing.
  if (index < 0 || index >= m_nCount || !control) return;
  const DDX_Item item = m_pItems[index];
  if (const KindSteps* steps = StepsOf(item.m_nKind))
    steps->read({*this, index, item, control, qobject_cast<QComboBox*>(control), validate});
}

// --- Text readers and grouped texts.

int32_t DDX_Robot::ReadInt(const QWidget* control) { return ReadIntText(NumberBytes(control)); }

int64_t DDX_Robot::ReadInt64(const QWidget* control) { return ReadInt64Text(NumberBytes(control)); }

double DDX_Robot::ReadReal(const QWidget* control) { return ReadRealText(NumberBytes(control)); }

namespace {

// The grouped text as the work text holds it: at most 199 characters.
std::string GroupedWorkText(double value, int decimals) {
  std::string text = GroupedText(value, decimals);
  // The cut keeps kWorkBufferSize - 1 characters, the work text's limit.
  if (text.size() > static_cast<size_t>(kWorkBufferSize - 1)) text.resize(kWorkBufferSize - 1);
  return text;
}

template <typename Char>
void CopyCut(const std::string& text, Char* out, int capacity) {
  // A capacity below 1 writes nothing; otherwise the text always ends in a zero: capacity 4 and
  // "12345" give "123".
  if (capacity < 1) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
  // For the 16-bit forms, each byte becomes one 16-bit unit.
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
  // Any other count of decimals falls back to 0: 3 formats like 0.
  if (decimals != 1 && decimals != 2) decimals = 0;
  return QString::fromLatin1(GroupedWorkText(value, decimals));
}
