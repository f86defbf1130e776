#pragma once

#include <QDialog>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/dialog_builder.h"
#include "platform/ui/dialog_template.h"

class QPushButton;
class QTimer;
class RadioButtonControl;
class RadioButtonGroup;

// A dialog window built from a DialogTemplate. It stands in for the platform's
// dialog class: the controls are created in template order (window order = tab
// order) when the window is created (the builder is dialog_builder.h), every
// control notification reaches one routing point as (control id, code), the
// Enter and Esc keys and the close box become the commands IDOK and IDCANCEL,
// arrow keys walk the radio groups, private messages arrive through OnWndMsg,
// and window timers are kept by id.
class DialogWindow : public QDialog {
  Q_OBJECT

 public:
  explicit DialogWindow(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);
  ~DialogWindow() override;

  // Creates the controls (once) and runs OnInitDialog. DoModal calls it itself;
  // tests and modeless users call it directly. Returns false if it ran before.
  bool Create();
  bool IsCreated() const { return m_created; }

  // Runs the dialog modally (creating it first) and returns the EndDialog result.
  int DoModal();
  // Ends the modal run with the result; the window is hidden.
  void EndDialog(int result);

  const DialogTemplate& Template() const { return m_template; }

  // Controls. Lookups by id give the first control in window order with that id.
  QWidget* Control(int id) const;
  template <typename T>
  T* ControlAs(int id) const {
    return qobject_cast<T*>(Control(id));
  }
  // As Control, but a missing id is a programming error: it aborts with the id.
  QWidget* RequireControl(int id) const;
  // The template id of a control of this dialog, or 0 when the widget is not one.
  int ControlId(const QWidget* control) const;
  // Every control in window order.
  const std::vector<QWidget*>& WindowOrder() const { return m_order; }
  // The next control in window order, or nullptr after the last one.
  QWidget* NextSibling(const QWidget* control) const;
  // The template entry a control was built from, or nullptr.
  const ControlTemplate* ControlInfo(const QWidget* control) const;
  // Style bits as they stand now (the template's, plus those added later).
  uint32_t ControlStyleBits(const QWidget* control) const;
  void AddControlStyle(QWidget* control, uint32_t bits);
  bool IsRadioButton(const QWidget* control) const;

  // Dialog units: converted from the dialog font's average character width and
  // height (a horizontal unit is a quarter of the width, a vertical one an eighth
  // of the height).
  QFont DialogFont() const { return m_font; }
  QRect DialogUnitsToPixels(const QRect& units) const;
  // The dialog font's height as the platform describes it: negative, the
  // character height in pixels.
  int DialogFontHeight() const;

  // Moves the focus to the next tab-stop control, as the Tab key does.
  void NextDialogControl();

  // Destroys the controls so that Create can build them afresh (a page that
  // exists only while it is shown). The dialog object, its title and its timers'
  // ids stay; running timers stop. The old controls are hidden at once and
  // deleted from the event loop, so a control's own handler may end its window.
  void DestroyWindow();
  // Puts `replacement` in the place of control `id`: same id, style bits,
  // window order and tab position, with its notifications connected; the old
  // control is hidden and deleted later. False when no control has that id.
  bool ReplaceControl(int id, QWidget* replacement);

  // Window timers by id: one QTimer per id; SetTimer on a running id restarts it.
  void SetTimer(int id, int milliseconds);
  void KillTimer(int id);
  bool IsTimerActive(int id) const;

 protected:
  // Creates the widget for one template entry. Override to create a control of
  // the program's own class for some ids, and call the base for the rest. A
  // control reports to the dialog through its ControlNotifier
  // (control_notifier.h); a widget without one reports nothing.
  virtual QWidget* CreateControl(const ControlTemplate& entry, QWidget* parent);
  // Runs once the controls exist. Return true to give the focus to the first
  // tab-stop control.
  virtual bool OnInitDialog();
  // A command: a button click (BN_CLICKED), an edit or combo notification, or
  // IDOK / IDCANCEL from the keys and the close box (control nullptr). Returns
  // whether it was handled. The base turns IDOK into OnOK and IDCANCEL into
  // OnCancel.
  virtual bool OnCommand(int id, int code, QWidget* control);
  // A notification of the date-time picker kind (DTN_DATETIMECHANGE).
  virtual bool OnNotify(int id, int code, QWidget* control);
  // A private message posted or sent to this dialog (see window_message.h).
  // Returns whether it was handled; *result is what a send returns.
  virtual bool OnWndMsg(uint32_t message, quintptr wParam, qintptr lParam, qintptr* result);
  virtual void OnOK();
  virtual void OnCancel();
  virtual void OnTimer(int id);

  // QWidget / QDialog
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  // Arrow keys on a radio button move to the next or previous radio button of
  // its group and check it, as the original dialog manager does.
  bool eventFilter(QObject* watched, QEvent* e) override;
  void reject() override;
  void accept() override;

 private:
  void BuildControls();
  void ConnectNotifications(QWidget* control, int id);
  void DisconnectControl(QWidget* control);
  void RouteNotification(int id, int code, QWidget* control);
  void FormRadioGroups();
  bool MoveInRadioGroup(RadioButtonControl* from, bool forward);

  const DialogTemplate& m_template;
  QFont m_font;
  DialogUnits m_units;
  bool m_created = false;
  bool m_ending = false;                  // EndDialog ran: the window may close
  int m_result = 2;                       // the EndDialog result (IDCANCEL until it runs)
  QPointer<QPushButton> m_defaultButton;  // the template's default push button, if any
  std::vector<QWidget*> m_order;          // children, owned by this window
  QHash<const QWidget*, int> m_indexOf;   // control -> index in m_order
  std::vector<uint32_t> m_styles;         // by index in m_order
  std::vector<std::unique_ptr<RadioButtonGroup>> m_radioGroups;  // by the group bits of m_styles
  QHash<int, QTimer*> m_timers;                                  // children of this window
};
