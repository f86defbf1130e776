#pragma once

#include <cstdint>

#include "ddx/ddx_robot.h"
#include "platform/ui/dialog_window.h"

class DlgCTabCtrl;  // the tab host of the controls library; only its address is kept here
class PageSelectingMessage;

// Private window messages of the dialog library (from WM_USER on).
inline constexpr uint32_t kMsgPageSelecting =
    3124;                                        // tab host -> its parent: wParam host, lParam page
inline constexpr uint32_t kMsgDeferred1 = 3125;  // posted by PostDeferred1 to the dialog itself
inline constexpr uint32_t kMsgDeferred2 = 3126;
inline constexpr uint32_t kMsgDeferred3 = 3127;

// The library's dialog base: a template dialog that carries a data-exchange
// robot. Every control notification reaches the robot before the dialog's own
// handlers, so a handler sees the bound variable already updated and the
// change hook already run. Adds Enter and Esc rules, locking of the bound
// controls, three deferred hooks run through posted messages, page hooks for
// the tab host, and helpers that enable controls and set icons.
//
// Derived dialogs override OnInitDialog, call MyCDialog::OnInitDialog first,
// then register their bindings and call Exchange(0, 0).
class MyCDialog : public DialogWindow, public DDX_Robot {
  Q_OBJECT

 public:
  explicit MyCDialog(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);
  ~MyCDialog() override;

  // Runs the dialog modally; a caption (Windows-1250, kept by address until
  // the dialog has initialised) replaces the template's title.
  virtual int DoModalCaption(const char* caption);
  // Non-zero locks every bound control (read-only or disabled), 0 unlocks.
  virtual void SetReadOnly(int lock);
  // Page hooks of the tab host; nothing here.
  virtual void OnPageSelecting(DlgCTabCtrl* tabHost, int pageIndex, int tabPosition);
  virtual void OnDeferred1(quintptr first, qintptr second);
  virtual void OnDeferred2(quintptr first, qintptr second);
  virtual void OnDeferred3(quintptr first, qintptr second);
  virtual void OnPageShown();
  virtual void OnPageHidden();

  // Post a deferred hook request. Requests made before the message arrives
  // run the hook once, with the first request's values.
  void PostDeferred1(quintptr first, qintptr second);
  void PostDeferred2(quintptr first, qintptr second);
  void PostDeferred3(quintptr first, qintptr second);

  void SetTabHost(DlgCTabCtrl* tabHost) { m_pTabHost = tabHost; }
  DlgCTabCtrl* GetTabHost() const { return m_pTabHost; }

  // Enables or disables one control; nothing before the window exists.
  void EnableItem(int id, bool enable);
  // The same without asking whether the window exists (a missing control is
  // still left alone).
  void EnableItemNow(int id, bool enable);
  // Enables or disables the control `firstId` and each following control in
  // window order up to and including `lastId`.
  void EnableItems(int firstId, int lastId, bool enable);

  // The icon size in pixels that suits the dialog font for a requested size.
  int IconSizeForFont(int requested);
  // The table behind it, by requested size and font height.
  static int IconSizeFor(int requested, int fontHeight);
  // Sets an icon resource on a push button or an icon static, sized by
  // IconSizeForFont; other controls are left alone.
  void SetControlIcon(int id, int iconId, int requested);

  int FontHeight() const { return m_nFontHeight; }
  const char* Caption() const { return m_pszCaption; }

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, QWidget* control) override;
  bool OnNotify(int id, int code, QWidget* control) override;
  bool OnWndMsg(uint32_t message, quintptr wParam, qintptr lParam, qintptr* result) override;
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // The Enter rules: the focus window's Enter-key entry, else Enter-next
  // (unless the focus is on the OK button). True when one of them took Enter.
  bool TakeEnter();

  // The page-selecting message being delivered, while OnWndMsg runs for it:
  // the host it carries answers the page's tab position.
  const PageSelectingMessage* m_pageSelecting = nullptr;
  const char* m_pszCaption = nullptr;  // the caller's
  DlgCTabCtrl* m_pTabHost = nullptr;   // not owned
  int32_t m_bPending1 = 0;
  int32_t m_bPending2 = 0;
  int32_t m_bPending3 = 0;
  int32_t m_nFontHeight = 0;  // 0 = not read yet
};

// The library's property page base: a child template dialog (DialogStyle::
// kChild) carrying a robot, routing control notifications to it first. No
// Enter, Esc or caption handling.
class MyCPropertyPage : public DialogWindow, public DDX_Robot {
  Q_OBJECT

 public:
  explicit MyCPropertyPage(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);
  ~MyCPropertyPage() override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, QWidget* control) override;
  bool OnNotify(int id, int code, QWidget* control) override;
};
