/*
 * Sends a page-selecting request to a parent widget, with the tab host object carried beside its
 * numeric parameters, and returns the result the receiver stored.
 */
#include "ddx/page_host.h"

#include <QCoreApplication>
#include <QWidget>

#include "ddx/my_dialog.h"

PageSelectingMessage::PageSelectingMessage(DlgCTabCtrl* tabControl, const PageHost& host,
                                           int32_t pageIndex)
    : WindowMessageEvent(kMsgPageSelecting, reinterpret_cast<quintptr>(tabControl), pageIndex),
      m_tabControl(tabControl),
      m_host(host) {}

qintptr SendPageSelecting(QWidget* parent, DlgCTabCtrl* tabControl, const PageHost& host,
                          int32_t pageIndex) {
  if (parent == nullptr) return 0;
  PageSelectingMessage message(tabControl, host, pageIndex);
  // sendEvent delivers before it returns, so the stack message and its host reference outlive the
  // handling.
  QCoreApplication::sendEvent(parent, &message);
  return message.Result();
}
