#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

class QIcon;
class QValidator;

// The controls of the dialog platform. Each reports its notifications to the
// dialog through its ControlNotifier (control_notifier.h), made when the
// control is constructed; the notifications are named beside each class.

// The most a user may type into an edit, a rich edit or a combo box's edit
// field when the program sets no limit.
inline constexpr int kDefaultEditLimit = 32767;

// The edit control. In 8-bit mode (the default) it refuses characters that
// Windows-1250 lacks, so the operator sees exactly what is stored and sent; the
// limit counts those bytes (one per character). Digits-only and upper-case
// follow the styles of the same names. The filters and the limit apply to what
// the user types, pastes or drops; text the program sets is shown whole and as
// it is (upper-cased in an upper-case edit), from its start. textChanged
// (program and user) is the EN_CHANGE notification; leaving the field is
// EN_KILLFOCUS.
class EditControl : public QLineEdit {
  Q_OBJECT
 public:
  explicit EditControl(QWidget* parent = nullptr);
  void SetAnsi(bool ansi);
  bool IsAnsi() const { return m_ansi; }
  // The most characters the user may bring the text to; 0 = kDefaultEditLimit.
  // A longer text the program set stays, and the user may only shorten it.
  void SetLimitText(int characters);
  int LimitText() const { return m_limit; }
  void SetDigitsOnly(bool on);
  void SetUpperCase(bool on);
 signals:
  void focusLost();

 protected:
  bool event(QEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void Reconfigure();
  void TextChanged();
  QValidator* m_validator = nullptr;  // child
  int m_userInput = 0;                // > 0 while a user's input event is handled
  int m_limit = kDefaultEditLimit;
  bool m_ansi = true;
  bool m_digitsOnly = false;
  bool m_upperCase = false;
};

// The edit a text binding works on: the control itself when it is an edit
// control, or the edit field of a combo box; nullptr for other controls.
EditControl* EditFieldOf(QWidget* control);
// Limits what the user may type into a single-line edit (0: the default).
// An edit control keeps longer program text whole; a plain line edit has only
// its maximum length, which cuts the program's text as well.
void SetEditLimit(QLineEdit* edit, int characters);

// The rich edit control: multi-line text with a character limit on what the
// user enters; in 8-bit mode it refuses characters Windows-1250 lacks. Change
// notifications are off until SetChangeNotify(true), as on the original
// platform.
class RichEditControl : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit RichEditControl(QWidget* parent = nullptr);
  void SetLimitText(int characters);
  int LimitText() const { return m_limit; }
  void SetChangeNotify(bool on) { m_notify = on; }
  bool ChangeNotify() const { return m_notify; }
  void SetAnsi(bool ansi) { m_ansi = ansi; }
  bool IsAnsi() const { return m_ansi; }
 signals:
  void changed();  // EN_CHANGE, only while change notifications are on
  void focusLost();

 protected:
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  int RoomFor(int replaced) const;  // characters the user may still add
  int m_limit = kDefaultEditLimit;
  bool m_notify = false;
  bool m_ansi = true;
};

// The IP address control: four fields of 0 to 255. The address is a 32-bit
// number with the first field in the most significant byte. `changed` is
// EN_CHANGE; `focusLost` (EN_KILLFOCUS) fires when the focus leaves the whole
// control, not when it moves between its fields.
class IpAddressControl : public QWidget {
  Q_OBJECT
 public:
  explicit IpAddressControl(QWidget* parent = nullptr);
  uint32_t Address() const;
  void SetAddress(uint32_t address);
  void ClearAddress();
  bool IsBlank() const;
  QLineEdit* Field(int index) const { return m_fields[index]; }
  void SetReadOnly(bool readOnly);
 signals:
  void changed();
  void focusLost();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void FieldEdited(int index);
  std::array<QLineEdit*, 4> m_fields{};  // children
  bool m_setting = false;                // SetAddress reports one change, not one per field
};

// A static control showing a text or an icon. `clicked` fires for every
// click; with the notify style the click is also reported to the dialog as
// BN_CLICKED (the static's clicked notification has the same code).
class StaticControl : public QLabel {
  Q_OBJECT
 public:
  explicit StaticControl(QWidget* parent = nullptr);
  void SetNotifyStyle(bool on) { m_notifyStyle = on; }
 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  bool m_pressed = false;
  bool m_notifyStyle = false;
};

class RadioButtonGroup;

// An automatic radio button. A click always checks it (a checked one stays
// checked) and unchecks the other buttons of its group.
class RadioButtonControl : public QRadioButton {
  Q_OBJECT
 public:
  explicit RadioButtonControl(QWidget* parent = nullptr);
  ~RadioButtonControl() override;
  // The group the button belongs to, or nullptr.
  RadioButtonGroup* Group() const { return m_group; }

 protected:
  void nextCheckState() override;

 private:
  friend class RadioButtonGroup;
  RadioButtonGroup* m_group = nullptr;  // not owned; the group clears it when it goes
};

// The radio buttons of one group, in window order. A button the user checks
// (a click, a key, click()) unchecks the others of its group; a check the
// program makes with setChecked leaves them alone, as on the original
// platform. A group needs no dialog: a dialog forms its groups from the
// template's group bits, other users add the buttons themselves.
class RadioButtonGroup : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(RadioButtonGroup)
 public:
  explicit RadioButtonGroup(QObject* parent = nullptr);
  ~RadioButtonGroup() override;
  // Adds the button at the end of the group; it leaves any group it was in.
  void AddButton(RadioButtonControl* button);
  void RemoveButton(RadioButtonControl* button);
  const std::vector<RadioButtonControl*>& Buttons() const { return m_buttons; }
  // The next button after `from` (or before it) that can take the focus,
  // wrapping around the group; nullptr when there is no other.
  RadioButtonControl* Neighbour(const RadioButtonControl* from, bool forward) const;

 private:
  friend class RadioButtonControl;
  void UncheckOthers(const RadioButtonControl* checked);
  std::vector<RadioButtonControl*> m_buttons;  // not owned; a button leaves when it goes
};

// An automatic check box. Three-state boxes cycle unchecked, checked,
// indeterminate, as on the original platform.
class CheckBoxControl : public QCheckBox {
  Q_OBJECT
 public:
  explicit CheckBoxControl(QWidget* parent = nullptr);

 protected:
  void nextCheckState() override;
};

// The date-time picker: a date field "dd.MM.yyyy" with a calendar pop-up.
// dateChanged fires for every change; userDateChanged (DTN_DATETIMECHANGE)
// only for changes the user makes by keyboard, mouse or the calendar.
class DatePickerControl : public QDateEdit {
  Q_OBJECT
 public:
  explicit DatePickerControl(QWidget* parent = nullptr);
 signals:
  void userDateChanged(QDate date);

 protected:
  bool event(QEvent* e) override;
  // Tab leaves the control instead of walking its day, month and year fields.
  bool focusNextPrevChild(bool next) override;

 private:
  void DateChanged(QDate date);
  int m_userInput = 0;  // > 0 while an input event of the user is being handled
};

// Item data of combo boxes: one pointer-sized value per item, as on the
// original platform (a number, or the address of a record the caller owns).
quintptr ComboItemData(const QComboBox* combo, int index);
void SetComboItemData(QComboBox* combo, int index, quintptr data);
// The index of the first item whose whole text equals `text`, ignoring case as
// the original platform's exact search does, or -1.
int FindComboStringExact(const QComboBox* combo, const QString& text);

// Icon resources by number (the program's own icons in Qt resources, as
// ":/icons/<id>.png" or ".svg"). A missing resource gives a null icon.
QIcon LoadIconResource(int id);
// An icon's picture at the given size (null for a null icon).
QPixmap IconPixmap(const QIcon& icon, int size);
// Shows an icon in an icon static control at the given size.
void SetStaticIcon(QLabel* label, const QIcon& icon, int size);
