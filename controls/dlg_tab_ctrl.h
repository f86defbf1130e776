#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>

#include "ddx/page_host.h"

class MyCDialog;
class QTabBar;

// One page of a DlgCTabCtrl.
struct TabPage {
  // The page's dialog: constructed and owned by the caller; the host only creates
  // and destroys its window. Null once the caller has destroyed it.
  QPointer<MyCDialog> m_pDialog;
  // The low 12 bits name the page's dialog template; the whole value is the
  // page's key for the by-id operations.
  int32_t m_nId = 0;
  uint8_t m_bVisible = 0;       // 1: the page has a tab
  uint8_t m_bCreateOnShow = 0;  // 1: the window exists only while the page is shown
  uint8_t m_bCreated = 0;       // 1 while the window exists
  // The tab's text and the key for the by-name operations (Windows-1250); the
  // caller's, kept by address.
  const char* m_pszName = nullptr;
};

// A rectangle in the platform's terms: right and bottom lie just outside.
struct TabRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const TabRect&) const = default;
};

// A tab control that hosts one child dialog (MyCDialog) per tab. The tabs are
// those of the visible pages, in page order: the tab position of page i is the
// number of visible pages before it. Each page's window is created as a child of
// this control, under the row of tabs; the page of the selected tab is shown and
// the others hidden. Before a page is shown, the parent window receives message
// kMsgPageSelecting (3124) with this control and the page index, which a
// MyCDialog parent answers with its OnPageSelecting hook; each page hears of
// being shown and hidden through OnPageShown and OnPageHidden.
//
// Page indexes outside 0 to the page count - 1 name no page: selecting one
// selects the first visible page, and the other operations leave it alone.
class DlgCTabCtrl : public QWidget, public PageHost {
  Q_OBJECT

 public:
  static constexpr int kMaxPages = 40;

  explicit DlgCTabCtrl(QWidget* parent = nullptr);
  // Page windows are children of this control and end with it; the page dialogs
  // are the caller's and are handed back unparented.
  ~DlgCTabCtrl() override;
  DlgCTabCtrl(const DlgCTabCtrl&) = delete;
  DlgCTabCtrl& operator=(const DlgCTabCtrl&) = delete;

  // Adds a page (nothing once 40 pages exist). The first page and every page
  // that is not create-on-show get their window at once; the first is shown.
  void AddPage(const char* name, MyCDialog* dialog, int32_t id, uint8_t visible,
               uint8_t createOnShow);
  // Destroys every page window and empties the table; the tabs stay (see
  // DeleteAllItems).
  void RemoveAllPages();
  // Empties the table without touching any window or tab.
  void ClearPages();

  void SelectPage(int32_t pageIndex);
  void SelectPageById(int32_t id);
  void SelectPageByTab(int32_t tab);

  // Gives a page its tab (show non-zero) or takes it away (0); a page that
  // already has the wanted state is left alone. The page's window is not shown
  // or hidden here.
  void SetPageVisible(int32_t pageIndex, int32_t show);
  void SetPageVisibleByName(const char* name, int32_t show);
  void SetPageVisibleById(int32_t id, int32_t show);

  int32_t FindPageByName(const char* name) const;  // -1 if none
  int32_t FindPageById(int32_t id) const;          // -1 if none
  // The tab position of a page index 0 to 39, else -1.
  int32_t TabOfPage(int32_t pageIndex) const override;
  // The page of a tab position; 0 when no visible page has that position.
  int32_t PageOfTab(int32_t tab) const;

  // Changes the tab text of a visible page; returns 1, or -1 when the page has
  // no tab. The name kept for lookups does not change.
  int32_t SetTabText(int32_t pageIndex, const char* text);
  // Shows image `image` of the image list on a visible page's tab (-1: none).
  void SetTabImage(int32_t pageIndex, int32_t image);
  void SetImageList(const QList<QIcon>& images);

  void ArrangePages();
  void RefreshCurrentPage();
  void LeaveCurrentPage();

  void ShowPage(int32_t pageIndex);
  void HidePage(int32_t pageIndex);
  void CreatePage(int32_t pageIndex);
  void DestroyPage(int32_t pageIndex);

  // Transfers the bindings of a created page (save 0: to the controls; non-zero:
  // from them, with validation), or to the controls of every created page.
  void UpdatePage(int32_t pageIndex, int32_t save);
  void UpdateAllPages();
  void SetPageReadOnly(int32_t pageIndex, int32_t flag);
  void SetAllPagesReadOnly(int32_t flag);

  // Removes every tab (the tab control's own operation; the pages stay).
  void DeleteAllItems();

  // --- Inspection.
  int32_t PageCount() const { return m_nPageCount; }
  const TabPage& Page(int index) const { return m_pages[static_cast<std::size_t>(index)]; }
  TabRect PageExtent() const { return m_pageExtent; }
  int32_t HighlightSelected() const { return m_bHighlightSelected; }
  void SetHighlightSelected(int32_t on) { m_bHighlightSelected = on; }
  QTabBar* TabBar() const { return m_tabs; }
  int32_t CurrentTab() const;
  bool IsTabHighlighted(int tab) const;
  int32_t TabImage(int tab) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool IsPageIndex(int32_t pageIndex) const { return pageIndex >= 0 && pageIndex < m_nPageCount; }
  bool IsWindowAlive(const TabPage& page) const;
  QPoint PageOrigin() const;
  void LayoutTabBar();
  void RaiseExtent(const QSize& client);
  void HighlightTab(int tab, bool on);
  void SetCurrentTab(int tab);
  void InsertTab(int tab, const char* name);
  void RemoveTab(int tab);
  void OnCurrentChanged(int tab);
  void OnSelChanging(int tab);
  void OnSelChange(int tab);

  QTabBar* m_tabs;  // child
  int32_t m_nPageCount = 0;
  std::array<TabPage, kMaxPages> m_pages{};
  int32_t m_bHighlightSelected = 1;
  TabRect m_pageExtent;
  QList<QIcon> m_images;
  // Every dialog whose window this control parented, table entry or not (a
  // cleared table forgets its pages, their windows stay children here).
  QList<QPointer<MyCDialog>> m_adopted;
  // The tab bar's selection as this control last saw it: the tab a user's change
  // leaves. Changes made by this control's own requests are not user changes.
  int m_lastTab = -1;
  int m_ownRequest = 0;
};
