#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>

#include "ddx/ddx_types.h"

class DialogWindow;
class QWidget;

// Arguments of Exchange's save flag.
namespace DdxSave {
inline constexpr int kToControls = 0;    // show the variables in the controls
inline constexpr int kFromControls = 1;  // take every binding back, with validation
}  // namespace DdxSave

// The data-exchange engine. A dialog owns one robot (as a second base) and
// registers, once its controls exist, one binding per control: the control id, a
// kind (DDX_Kind) that says what sort of control it is and what sort of variable
// it feeds, the variable's address and a few parameters. The robot then shows
// the variables in their controls (Exchange), takes every user change back into
// its variable as it happens (HandleCommand / HandleNotify, called by the host
// dialog for every notification), validates numbers and dates, and reports
// changes through the change hook OnDataChanged.
//
// The variables and texts are the caller's and must outlive the robot's
// dialog; the robot never owns them. Text capacities count the terminating
// zero; a binding never reads or writes past its capacity.
class DDX_Robot {
 public:
  DDX_Robot();
  virtual ~DDX_Robot();
  DDX_Robot(const DDX_Robot&) = delete;
  DDX_Robot& operator=(const DDX_Robot&) = delete;

  // The change hook: runs after a user change was taken back from control `id`,
  // and with 0 after Exchange showed the variables. Never runs inside itself.
  virtual void OnDataChanged(int id);

  // --- Set-up.
  void SetDialog(DialogWindow* dialog);
  DialogWindow* Dialog() const;
  // Stores the notify flag (user changes fire the hook while it is set) and
  // returns the previous one.
  int SetNotify(int enable);
  // Fires the change hook with `id`, unless the hook is running.
  void NotifyChange(int id);
  // Enter moves to the next control / Esc is swallowed. Neither can be undone.
  void SetEnterNext() { m_bEnterNext = 1; }
  void SetIgnoreCancel() { m_bIgnoreCancel = 1; }
  // Enter while `control` has the focus posts `message` (parameters 0) to
  // `target`. An existing entry of the control is replaced; the table holds
  // kMaxEnterKeys entries and drops further controls silently.
  void AddEnterKey(QWidget* control, uint32_t message, QWidget* target);
  // Posts the entry's message for the focus window (unless it is 0) and
  // returns true when the window has an entry.
  bool FindEnterKey(QWidget* focus);

  // --- Registration. Each call appends one binding (BindEditTextW may replace
  // one, BindRadioGroup appends one per radio button) and sets the control up.
  // Call after SetDialog. A binding whose id names no control is kept but
  // never transferred.
  void BindEditText(int id, char* text, int capacity);
  void BindEditTextW(int id, char16_t* text, int capacity);
  void BindRichText(int id, char* text, int capacity);
  void BindRichTextW(int id, char16_t* text, int capacity);
  void BindComboText(int id, char* text, int capacity);
  void BindComboTextW(int id, char16_t* text, int capacity);
  void BindComboIndex(int id, int32_t* var);
  void BindComboIndex(int id, uint32_t* var);
  void BindComboNumber(int id, int32_t* var);
  void BindComboEditNumber(int id, int32_t* var);
  void BindComboEditNumber(int id, int32_t* var, int32_t minimum, int32_t maximum);
  void BindComboEditHex(int id, uint32_t* var);
  void BindComboEditHex(int id, int32_t* var);
  void BindComboReal(int id, double* var);
  void BindComboHex(int id, uint32_t* var);
  void BindComboHex(int id, int32_t* var);
  void BindComboExact(int id, char* text, int capacity);
  void BindComboExactW(int id, char16_t* text, int capacity);
  void BindComboDataRef(int id, int32_t* var);
  void BindComboDataRef(int id, uint32_t* var);
  void BindComboData(int id, int32_t* var);
  void BindComboData(int id, uint32_t* var);
  void BindComboIndexText(int id, int32_t* var, char* text, int capacity);
  void BindComboDataText(int id, int32_t* var, char* text, int capacity);
  void BindComboDataTextW(int id, int32_t* var, char16_t* text, int capacity);
  // The general number binding: `var` is a signed integer of `width` bytes (4
  // or 8; other widths register nothing). The range is 32-bit for both widths
  // and 0 to 0 means none; width 8 is never range-checked.
  void BindNumber(int id, void* var, uint32_t marker, int width, int32_t minimum, int32_t maximum,
                  uint32_t options);
  void BindEditNumber(int id, int32_t* var);
  void BindEditNumber(int id, uint32_t* var);
  void BindEditNumber(int id, int32_t* var, uint32_t options);
  void BindEditNumber(int id, uint32_t* var, uint32_t options);
  void BindEditNumber(int id, int32_t* var, int32_t minimum, int32_t maximum, uint32_t options);
  void BindEditNumber(int id, uint32_t* var, int32_t minimum, int32_t maximum, uint32_t options);
  void BindEditNumber64(int id, int64_t* var, uint32_t options);   // marker 0
  void BindEditNumber64(int id, uint64_t* var, uint32_t options);  // marker 1
  void BindEditHex(int id, uint32_t* var);
  void BindEditHex(int id, uint32_t* var, uint32_t options);
  void BindEditHex(int id, uint32_t* var, int32_t minimum, int32_t maximum, uint32_t options);
  void BindEditHex(int id, int32_t* var, int32_t minimum, int32_t maximum, uint32_t options);
  void BindEditReal(int id, double* var, uint32_t options);
  // `format` (Windows-1250, kept by address) must take exactly one floating
  // point argument; any other format is not used and the plain form is shown.
  void BindEditReal(int id, double* var, const char* format, double minimum, double maximum,
                    uint32_t options);
  void BindEditDate(int id, DDX_Date* var);
  // A 32-bit variable is cut to its low byte at once and used as a byte.
  void BindCheck(int id, uint8_t* var);
  void BindCheck(int id, int8_t* var);
  void BindCheck(int id, char* var);
  void BindCheck(int id, uint32_t* var);
  void BindCheck(int id, int32_t* var);
  // Binds the radio buttons from `firstId` on to the end of its group; the
  // variable holds the index of the checked one, or -1 (255).
  void BindRadioGroup(int firstId, int8_t* var);
  void BindRadioGroup(int firstId, uint8_t* var);
  void BindRadioGroup(int firstId, int32_t* var);
  void BindRadioGroup(int firstId, uint32_t* var);
  void BindCheckSpace(int id, char* var);
  void BindCheckDigit(int id, char* var);
  void BindCheckBit(int id, uint32_t* var, int bit);
  void BindPickerDate(int id, DDX_Date* var);
  void BindPickerTimestamp(int id, DDX_SqlTimestamp* var);
  void BindPickerSqlDate(int id, DDX_SqlDate* var);
  void BindIpAddress(int id, uint32_t* var);

  // --- Transfer.
  // Save flag 0: shows the variables of all bindings (onlyId 0) or of the
  // bindings of one control, then fires the hook with 0. Otherwise: takes every
  // binding back with validation (onlyId is ignored) and fires nothing.
  void Exchange(int save, int onlyId);
  // Shows (save 0) or takes back the radio group of the item at `index`.
  void ExchangeRadioGroup(int index, int save);
  // Every bound control editable / read-only or disabled. A null dialog means
  // the robot's own.
  void EnableControls(DialogWindow* dialog);
  void LockControls(DialogWindow* dialog);

  // A control notification (id, code) of the host dialog. Always returns 0.
  int HandleCommand(int id, int code, QWidget* control);
  // A notification of the date-time picker kind.
  void HandleNotify(int id, int code, QWidget* control);
  // The read step of one binding; validate 1 refuses bad values with a message.
  void ReadItem(int index, QWidget* control, int validate);
  // ReadItem on the first binding of the control; fires no hook.
  void ReadControl(int id, int validate);
  // Shows a validation message in a modal warning box, then puts the user
  // back into the control with its text selected. While one message is up no
  // second one is shown (the box's own focus changes would raise it).
  void ShowRefusal(QWidget* control, const QString& message);

  // The text readers: spaces removed; reals also take commas for full stops.
  static int32_t ReadInt(const QWidget* control);
  static int64_t ReadInt64(const QWidget* control);
  static double ReadReal(const QWidget* control);

  // The grouped number texts ("1 234 567", "12 345.0", "1 234.50"), cut to the
  // capacity (which counts the terminating zero; below 1 writes nothing).
  static void FormatGrouped0(char* out, int capacity, double value);
  static void FormatGrouped1(char* out, int capacity, double value);
  static void FormatGrouped2(char* out, int capacity, double value);
  static void FormatGrouped0W(char16_t* out, int capacity, double value);
  static void FormatGrouped1W(char16_t* out, int capacity, double value);
  static void FormatGrouped2W(char16_t* out, int capacity, double value);
  static QString GroupedString0(double value);
  static QString GroupedString1(double value);
  static QString GroupedString2(double value);
  // decimals 1 or 2; any other code gives none.
  static QString GroupedString(double value, int decimals);

  // --- Inspection.
  int Count() const { return m_nCount; }
  const DDX_Item& Item(int index) const { return m_pItems[index]; }
  // The index of the first binding of the control, or -1.
  int FindItem(int id) const;
  bool EnterNext() const { return m_bEnterNext != 0; }
  bool IgnoreCancel() const { return m_bIgnoreCancel != 0; }
  int EnterKeyCount() const { return m_nEnterKeys; }

  static constexpr int kMaxEnterKeys = 20;
  static constexpr int kGrowth = 10;

 protected:
  friend class DdxRobotTestApi;

  QPointer<DialogWindow> m_pDialog;      // the dialog whose controls are bound
  std::unique_ptr<DDX_Item[]> m_pItems;  // m_nCapacity slots, m_nCount in use
  int32_t m_nCount = 0;
  int32_t m_nCapacity = 0;
  int32_t m_bNotify = 1;
  int32_t m_bInHook = 0;
  int32_t m_nHookId = 0;
  uint8_t m_bEnterNext = 0;
  uint8_t m_bIgnoreCancel = 0;
  EnterKeyEntry m_enterKeys[kMaxEnterKeys];
  int32_t m_nEnterKeys = 0;

 private:
  // Hands out a fresh slot at index m_nCount, growing the table by kGrowth
  // slots when it is full; nullptr when it cannot grow.
  DDX_Item* NewItem();
  DDX_Item* AddItem(int id, DDX_Kind kind, void* var);
  QWidget* FindControl(int id) const;
  bool DialogAlive() const;
  void BindText(int id, DDX_Kind kind, void* text, int capacity);
  void BindComboValue(int id, DDX_Kind kind, void* var);
  void BindComboTextPair(int id, DDX_Kind kind, int32_t* var, void* text, int capacity);
  void BindCheckLowByte(int id, void* var32);
  void RegisterRadioGroup(int firstId, void* var8);
  void WriteItem(int index, QWidget* control);
  void SetControlsLocked(DialogWindow* dialog, bool locked);

  // Set while a validation message is up: the focus changes the message box
  // itself causes must not raise a second one for the same field.
  bool m_showingMessage = false;
};
