#pragma once

#include <cstdint>

#include "platform/ui/window_message.h"

class DlgCTabCtrl;
class QWidget;

// A control that hosts dialogs as pages, as far as a page's parent window asks
// it anything: which tab shows a page.
class PageHost {
 public:
  virtual ~PageHost() = default;

  // The tab position of a page: where its tab is, or where it goes when the
  // page gets its tab back; -1 for an index that names no page entry.
  virtual int32_t TabOfPage(int32_t pageIndex) const = 0;
};

// The page-selecting message (kMsgPageSelecting) as a tab host sends it to its
// parent window. Its parameters are those of any window message (wParam the
// host's address, lParam the page index); the message also carries the host
// itself, so that a MyCDialog parent answers from the host it names rather
// than from a number taken for an address.
class PageSelectingMessage : public WindowMessageEvent {
 public:
  PageSelectingMessage(DlgCTabCtrl* tabControl, const PageHost& host, int32_t pageIndex);

  DlgCTabCtrl* TabControl() const { return m_tabControl; }
  const PageHost& Host() const { return m_host; }

 private:
  DlgCTabCtrl* m_tabControl;  // the host as the page hooks name it; not owned
  const PageHost& m_host;     // the same control; alive while the message is sent
};

// Sends the page-selecting message to `parent` at once (nothing without a
// parent) and returns its result.
qintptr SendPageSelecting(QWidget* parent, DlgCTabCtrl* tabControl, const PageHost& host,
                          int32_t pageIndex);
