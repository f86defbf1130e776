#include "ddx/my_dialog.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <cstring>

#include "ddx/page_host.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/notify_codes.h"
#include "platform/ui/window_message.h"

namespace {

// Columns of the icon size table by the dialog font's height (negative:
// character height in pixels).
int FontColumn(int height) {
  if (height >= -19 && height <= -14) return 0;
  if (height >= -13 && height <= -11) return 1;
  if (height == -10 || height == -9) return 2;
  if (height == -8) return 3;
  return 4;
}

}  // namespace

MyCDialog::MyCDialog(const DialogTemplate& dialogTemplate, QWidget* parent)
    : DialogWindow(dialogTemplate, parent) {}

MyCDialog::~MyCDialog() = default;

bool MyCDialog::OnInitDialog() {
  DialogWindow::OnInitDialog();
  SetDialog(this);
  if (m_pszCaption) setWindowTitle(AnsiToQString(m_pszCaption));
  return true;
}

int MyCDialog::DoModalCaption(const char* caption) {
  m_pszCaption = caption;
  return DoModal();
}

bool MyCDialog::OnCommand(int id, int code, QWidget* control) {
  // The command parameter 1 (IDOK with code 0) comes from Enter and from the
  // default button alike.
  if (id == IDOK && code == BN_CLICKED && TakeEnter()) return false;
  if (id == IDCANCEL && code == BN_CLICKED && m_bIgnoreCancel) return false;
  if (control) HandleCommand(id, code, control);
  return DialogWindow::OnCommand(id, code, control);
}

// A page-selecting message that carries its host reaches OnWndMsg as any
// window message; the host is kept for the answer meanwhile. A bare message of
// that number names its host by a number only and goes on to the platform.
bool MyCDialog::event(QEvent* e) {
  const PageSelectingMessage* selecting = nullptr;
  if (e->type() == WindowMessageEvent::Type())
    selecting = dynamic_cast<const PageSelectingMessage*>(e);
  if (!selecting) return DialogWindow::event(e);
  const PageSelectingMessage* outer = m_pageSelecting;
  m_pageSelecting = selecting;
  const bool handled = DialogWindow::event(e);
  m_pageSelecting = outer;
  return handled;
}

bool MyCDialog::TakeEnter() {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return false;
  if (FindEnterKey(focus)) return true;
  if (m_bEnterNext && ControlId(focus) != IDOK) {
    NextDialogControl();
    return true;
  }
  return false;
}

// A child-style dialog leaves Enter and Esc to the window it lives in, which
// would end that window. The Enter and cancel rules a tab host sets on its
// pages hold whatever style the page's template has, so the keys they take
// stop here.
void MyCDialog::keyPressEvent(QKeyEvent* e) {
  if (Template().style & DialogStyle::kChild) {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    const bool escape = e->key() == Qt::Key_Escape;
    if ((enter && TakeEnter()) || (escape && m_bIgnoreCancel)) {
      e->accept();
      return;
    }
  }
  DialogWindow::keyPressEvent(e);
}

bool MyCDialog::OnNotify(int id, int code, QWidget* control) {
  HandleNotify(id, code, control);
  return DialogWindow::OnNotify(id, code, control);
}

bool MyCDialog::OnWndMsg(uint32_t message, quintptr wParam, qintptr lParam, qintptr* result) {
  int32_t* pending = nullptr;
  void (MyCDialog::*hook)(quintptr, qintptr) = nullptr;
  switch (message) {
    case kMsgPageSelecting: {
      if (!m_pageSelecting) return DialogWindow::OnWndMsg(message, wParam, lParam, result);
      const auto pageIndex = static_cast<int32_t>(lParam);
      OnPageSelecting(m_pageSelecting->TabControl(), pageIndex,
                      m_pageSelecting->Host().TabOfPage(pageIndex));
      if (result) *result = 0;
      return true;
    }
    case kMsgDeferred1:
      pending = &m_bPending1;
      hook = &MyCDialog::OnDeferred1;
      break;
    case kMsgDeferred2:
      pending = &m_bPending2;
      hook = &MyCDialog::OnDeferred2;
      break;
    case kMsgDeferred3:
      pending = &m_bPending3;
      hook = &MyCDialog::OnDeferred3;
      break;
    default:
      return DialogWindow::OnWndMsg(message, wParam, lParam, result);
  }
  if (*pending != 1) return DialogWindow::OnWndMsg(message, wParam, lParam, result);
  *pending = 0;
  (this->*hook)(wParam, lParam);
  return true;
}

void MyCDialog::SetReadOnly(int lock) {
  if (lock)
    LockControls(this);
  else
    EnableControls(this);
}

void MyCDialog::OnPageSelecting(DlgCTabCtrl*, int, int) {}
void MyCDialog::OnDeferred1(quintptr, qintptr) {}
void MyCDialog::OnDeferred2(quintptr, qintptr) {}
void MyCDialog::OnDeferred3(quintptr, qintptr) {}
void MyCDialog::OnPageShown() {}
void MyCDialog::OnPageHidden() {}

void MyCDialog::PostDeferred1(quintptr first, qintptr second) {
  m_bPending1 = 1;
  PostWindowMessage(this, kMsgDeferred1, first, second);
}

void MyCDialog::PostDeferred2(quintptr first, qintptr second) {
  m_bPending2 = 1;
  PostWindowMessage(this, kMsgDeferred2, first, second);
}

void MyCDialog::PostDeferred3(quintptr first, qintptr second) {
  m_bPending3 = 1;
  PostWindowMessage(this, kMsgDeferred3, first, second);
}

void MyCDialog::EnableItem(int id, bool enable) {
  if (IsCreated()) EnableItemNow(id, enable);
}

void MyCDialog::EnableItemNow(int id, bool enable) {
  if (QWidget* control = Control(id)) control->setEnabled(enable);
}

void MyCDialog::EnableItems(int firstId, int lastId, bool enable) {
  for (QWidget* control = Control(firstId); control; control = NextSibling(control)) {
    control->setEnabled(enable);
    if (ControlId(control) == lastId) break;
  }
}

int MyCDialog::IconSizeForFont(int requested) {
  if (m_nFontHeight == 0) m_nFontHeight = DialogFontHeight();
  return IconSizeFor(requested, m_nFontHeight);
}

int MyCDialog::IconSizeFor(int requested, int fontHeight) {
  static constexpr int kSizes[4][5] = {
      {32, 24, 16, 16, 48},  // 24
      {48, 32, 24, 16, 48},  // 32
      {48, 48, 48, 48, 48},  // 48
      {24, 16, 16, 16, 32},  // any other request
  };
  const int row = requested == 24 ? 0 : requested == 32 ? 1 : requested == 48 ? 2 : 3;
  return kSizes[row][FontColumn(fontHeight)];
}

void MyCDialog::SetControlIcon(int id, int iconId, int requested) {
  QWidget* control = Control(id);
  if (!control) return;
  const int size = IconSizeForFont(requested);
  if (auto* button = qobject_cast<QPushButton*>(control)) {
    button->setIcon(LoadIconResource(iconId));
    button->setIconSize(QSize(size, size));
    return;
  }
  const ControlTemplate* info = ControlInfo(control);
  auto* label = qobject_cast<QLabel*>(control);
  if (label && info && info->kind == ControlKind::IconStatic)
    SetStaticIcon(label, LoadIconResource(iconId), size);
}

// --- MyCPropertyPage.

MyCPropertyPage::MyCPropertyPage(const DialogTemplate& dialogTemplate, QWidget* parent)
    : DialogWindow(dialogTemplate, parent) {}

MyCPropertyPage::~MyCPropertyPage() = default;

bool MyCPropertyPage::OnInitDialog() {
  DialogWindow::OnInitDialog();
  SetDialog(this);
  return true;
}

bool MyCPropertyPage::OnCommand(int id, int code, QWidget* control) {
  if (control) HandleCommand(id, code, control);
  return DialogWindow::OnCommand(id, code, control);
}

// Pages route the date pickers' changes too, so that a bound picker on a page
// keeps its variable current like every other bound control.
bool MyCPropertyPage::OnNotify(int id, int code, QWidget* control) {
  HandleNotify(id, code, control);
  return DialogWindow::OnNotify(id, code, control);
}
