#include "controls/dlg_tab_ctrl.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <algorithm>
#include <cstring>

#include "controls/dialog_helpers.h"
#include "ddx/my_dialog.h"
#include "ddx/page_host.h"
#include "platform/ui/ansi_text.h"

namespace {

// What a tab carries besides its text: the highlight and the image index.
struct TabItemState {
  bool highlighted = false;
  int image = -1;
};

// Gives the keyboard focus to the page: its focused control if it had one, else
// its first control that takes the focus by Tab, else the page itself.
void FocusPage(MyCDialog* dialog) {
  if (QWidget* focus = dialog->focusWidget(); focus && focus->isVisible() && focus->isEnabled()) {
    focus->setFocus(Qt::OtherFocusReason);
    return;
  }
  for (QWidget* control : dialog->WindowOrder()) {
    if (!control->isHidden() && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus)) {
      control->setFocus(Qt::TabFocusReason);
      return;
    }
  }
  dialog->setFocus(Qt::OtherFocusReason);
}

// Builds the page's window. Building gives the focus to the page's first
// control, and a hidden control of the active window takes it all the same, so
// the user would type into a page nobody sees. A page that stays hidden is
// therefore built disabled, which keeps the focus where it is; the controls'
// own enabled states are not touched by that.
void BuildWithoutFocus(MyCDialog* dialog, bool staysHidden) {
  const bool disable = staysHidden && !dialog->testAttribute(Qt::WA_ForceDisabled);
  if (disable) dialog->setEnabled(false);
  dialog->Create();
  if (disable) dialog->setEnabled(true);
}

}  // namespace

Q_DECLARE_METATYPE(TabItemState)

DlgCTabCtrl::DlgCTabCtrl(QWidget* parent) : QWidget(parent), m_tabs(new QTabBar(this)) {
  m_tabs->setExpanding(false);
  m_tabs->setDrawBase(false);
  m_tabs->setUsesScrollButtons(true);
  m_tabs->move(0, 0);
  connect(m_tabs, &QTabBar::currentChanged, this, &DlgCTabCtrl::OnCurrentChanged);
}

DlgCTabCtrl::~DlgCTabCtrl() {
  // The page windows end here; the dialog objects stay the caller's and must not
  // go with this widget's children.
  for (const QPointer<MyCDialog>& adopted : std::as_const(m_adopted)) {
    MyCDialog* dialog = adopted.data();
    if (!dialog) continue;
    if (dialog->parentWidget() == this) {
      dialog->DestroyWindow();
      dialog->setParent(nullptr);
    }
    if (dialog->GetTabHost() == this) dialog->SetTabHost(nullptr);
  }
}

// --- Tab items -------------------------------------------------------------

int32_t DlgCTabCtrl::CurrentTab() const { return m_tabs->currentIndex(); }

bool DlgCTabCtrl::IsTabHighlighted(int tab) const {
  return m_tabs->tabData(tab).value<TabItemState>().highlighted;
}

int32_t DlgCTabCtrl::TabImage(int tab) const {
  if (tab < 0 || tab >= m_tabs->count()) return -1;
  return m_tabs->tabData(tab).value<TabItemState>().image;
}

void DlgCTabCtrl::HighlightTab(int tab, bool on) {
  if (tab < 0 || tab >= m_tabs->count()) return;
  TabItemState state = m_tabs->tabData(tab).value<TabItemState>();
  state.highlighted = on;
  m_tabs->setTabData(tab, QVariant::fromValue(state));
  m_tabs->setTabTextColor(tab, on ? palette().color(QPalette::Highlight) : QColor());
}

// The tab bar reports every change of its selection; those this control makes
// itself are not the user's and run no page changes.
void DlgCTabCtrl::SetCurrentTab(int tab) {
  ++m_ownRequest;
  if (tab >= 0 && tab < m_tabs->count()) m_tabs->setCurrentIndex(tab);
  --m_ownRequest;
  m_lastTab = m_tabs->currentIndex();
}

void DlgCTabCtrl::InsertTab(int tab, const char* name) {
  ++m_ownRequest;
  const int at = m_tabs->insertTab(tab, AnsiToQString(name));
  m_tabs->setTabData(at, QVariant::fromValue(TabItemState{}));
  LayoutTabBar();
  --m_ownRequest;
  m_lastTab = m_tabs->currentIndex();
  updateGeometry();
}

void DlgCTabCtrl::RemoveTab(int tab) {
  ++m_ownRequest;
  m_tabs->removeTab(tab);
  LayoutTabBar();
  --m_ownRequest;
  m_lastTab = m_tabs->currentIndex();
}

void DlgCTabCtrl::DeleteAllItems() {
  ++m_ownRequest;
  while (m_tabs->count() > 0) m_tabs->removeTab(m_tabs->count() - 1);
  --m_ownRequest;
  m_lastTab = m_tabs->currentIndex();
}

void DlgCTabCtrl::SetImageList(const QList<QIcon>& images) {
  m_images = images;
  for (int tab = 0; tab < m_tabs->count(); ++tab) {
    const int image = TabImage(tab);
    m_tabs->setTabIcon(tab, image >= 0 && image < m_images.size() ? m_images[image] : QIcon());
  }
}

// --- Pages -----------------------------------------------------------------

bool DlgCTabCtrl::IsWindowAlive(const TabPage& page) const {
  return page.m_pDialog && page.m_pDialog->IsCreated();
}

QPoint DlgCTabCtrl::PageOrigin() const {
  // Pages sit under the first tab; with no tab they sit at the top. A row of
  // tabs scrolled to the left does not take the pages with it.
  const QRect tab0 =
      m_tabs->count() > 0 ? m_tabs->tabRect(0).translated(m_tabs->pos()) : QRect(0, 0, 0, 0);
  // The platform's rectangle ends just below the tab; pages keep 2 pixels from it.
  return QPoint(std::max(tab0.left(), 0), tab0.top() + tab0.height() + 2);
}

// The row of tabs spans the control. Kept up to date at once rather than at the
// next resize event, which a control not yet shown has not had: the tabs' places
// decide where pages go.
void DlgCTabCtrl::LayoutTabBar() {
  m_tabs->setGeometry(0, 0, width(), m_tabs->sizeHint().height());
}

void DlgCTabCtrl::RaiseExtent(const QSize& client) {
  if (client.width() > m_pageExtent.right) m_pageExtent.right = client.width();
  if (client.height() > m_pageExtent.bottom) m_pageExtent.bottom = client.height();
  updateGeometry();
}

void DlgCTabCtrl::AddPage(const char* name, MyCDialog* dialog, int32_t id, uint8_t visible,
                          uint8_t createOnShow) {
  if (m_nPageCount >= kMaxPages) return;
  const int index = m_nPageCount;
  if (visible) InsertTab(index, name);
  TabPage& page = m_pages[static_cast<std::size_t>(index)];
  page.m_pDialog = dialog;
  page.m_nId = id;
  page.m_bVisible = visible;
  page.m_bCreateOnShow = createOnShow;
  page.m_bCreated = 0;
  page.m_pszName = name;
  if (index == 0 || !createOnShow) CreatePage(index);
  ++m_nPageCount;
}

void DlgCTabCtrl::CreatePage(int32_t pageIndex) {
  if (pageIndex < 0 || pageIndex >= kMaxPages) return;
  TabPage& page = m_pages[static_cast<std::size_t>(pageIndex)];
  MyCDialog* dialog = page.m_pDialog.data();
  if (page.m_bCreated || !dialog) return;
  if ((page.m_nId & 0xFFF) != dialog->Template().id)
    qWarning("tab page %d: id %d names template %d, the dialog was built for %d", pageIndex,
             page.m_nId, page.m_nId & 0xFFF, dialog->Template().id);

  dialog->SetTabHost(this);
  LayoutTabBar();
  if (dialog->parentWidget() != this || dialog->isWindow()) {
    dialog->setParent(this, Qt::Widget);
    if (!m_adopted.contains(dialog)) m_adopted.append(dialog);
  }
  dialog->hide();
  BuildWithoutFocus(dialog, pageIndex != 0);
  dialog->move(PageOrigin());
  dialog->raise();
  // Inside a page Enter moves to the next control and Esc does nothing.
  dialog->SetEnterNext();
  dialog->SetIgnoreCancel();

  const QSize client = dialog->size();
  if (pageIndex == 0) {
    dialog->show();
    m_pageExtent = TabRect{0, 0, client.width(), client.height()};
    if (m_bHighlightSelected) HighlightTab(0, true);
  }
  RaiseExtent(client);
  page.m_bCreated = 1;
}

void DlgCTabCtrl::DestroyPage(int32_t pageIndex) {
  if (pageIndex < 0 || pageIndex >= kMaxPages) return;
  TabPage& page = m_pages[static_cast<std::size_t>(pageIndex)];
  if (!page.m_bCreated) return;
  if (page.m_pDialog) page.m_pDialog->DestroyWindow();
  page.m_bCreated = 0;
}

void DlgCTabCtrl::ShowPage(int32_t pageIndex) {
  if (!IsPageIndex(pageIndex)) return;
  SendPageSelecting(parentWidget(), this, *this, pageIndex);
  TabPage& page = m_pages[static_cast<std::size_t>(pageIndex)];
  if (page.m_bCreateOnShow) CreatePage(pageIndex);
  MyCDialog* dialog = page.m_pDialog.data();
  if (!dialog) return;
  if (page.m_bCreated && dialog->IsCreated()) {
    dialog->show();
    FocusPage(dialog);
  }
  dialog->OnPageShown();
}

void DlgCTabCtrl::HidePage(int32_t pageIndex) {
  if (!IsPageIndex(pageIndex)) return;
  TabPage& page = m_pages[static_cast<std::size_t>(pageIndex)];
  MyCDialog* dialog = page.m_pDialog.data();
  if (!dialog) return;
  if (!page.m_bCreateOnShow) {
    if (dialog->IsCreated()) dialog->hide();
    dialog->OnPageHidden();
  } else {
    dialog->OnPageHidden();
    DestroyPage(pageIndex);
  }
}

void DlgCTabCtrl::SelectPage(int32_t pageIndex) {
  int chosen = pageIndex;
  if (!IsPageIndex(chosen) || !m_pages[static_cast<std::size_t>(chosen)].m_bVisible) {
    chosen = 0;
    for (int i = 0; i < m_nPageCount; ++i) {
      if (m_pages[static_cast<std::size_t>(i)].m_bVisible) {
        chosen = i;
        break;
      }
    }
  }
  const bool chosenVisible =
      IsPageIndex(chosen) && m_pages[static_cast<std::size_t>(chosen)].m_bVisible;
  const int tab = TabOfPage(chosen);
  SetCurrentTab(tab);

  for (int i = 0; i < m_nPageCount; ++i) {
    if (i == chosen && chosenVisible)
      ShowPage(i);
    else
      HidePage(i);
  }
  if (m_bHighlightSelected) {
    int position = 0;
    for (int i = 0; i < m_nPageCount; ++i) {
      if (!m_pages[static_cast<std::size_t>(i)].m_bVisible) continue;
      HighlightTab(position, position == tab);
      ++position;
    }
  }
  if (chosenVisible) {
    if (MyCDialog* dialog = m_pages[static_cast<std::size_t>(chosen)].m_pDialog.data())
      dialog->update();
  }
}

void DlgCTabCtrl::SelectPageById(int32_t id) { SelectPage(FindPageById(id)); }

void DlgCTabCtrl::SelectPageByTab(int32_t tab) { SelectPage(PageOfTab(tab)); }

// --- The user's tab changes --------------------------------------------------

void DlgCTabCtrl::OnCurrentChanged(int tab) {
  if (m_ownRequest > 0) return;
  // The tab bar reports after the change; the page left is hidden before the new
  // one is shown, as a change that is announced first would do.
  const int left = m_lastTab;
  m_lastTab = tab;
  OnSelChanging(left);
  OnSelChange(tab);
}

void DlgCTabCtrl::OnSelChanging(int tab) {
  if (tab < 0) return;
  HidePage(PageOfTab(tab));
  if (m_bHighlightSelected) HighlightTab(tab, false);
}

void DlgCTabCtrl::OnSelChange(int tab) {
  if (tab < 0) return;
  ShowPage(PageOfTab(tab));
  if (m_bHighlightSelected) HighlightTab(tab, true);
}

// --- Visibility and lookups -------------------------------------------------

void DlgCTabCtrl::SetPageVisible(int32_t pageIndex, int32_t show) {
  // Any non-zero show value gives the tab.
  const uint8_t wanted = show ? 1 : 0;
  if (!IsPageIndex(pageIndex)) return;
  TabPage& page = m_pages[static_cast<std::size_t>(pageIndex)];
  if (page.m_bVisible == wanted) return;
  const int tab = TabOfPage(pageIndex);
  if (wanted)
    InsertTab(tab, page.m_pszName);
  else
    RemoveTab(tab);
  page.m_bVisible = wanted;
  RefreshCurrentPage();
}

void DlgCTabCtrl::SetPageVisibleByName(const char* name, int32_t show) {
  const int32_t index = FindPageByName(name);
  if (index != -1) SetPageVisible(index, show);
}

void DlgCTabCtrl::SetPageVisibleById(int32_t id, int32_t show) {
  const int32_t index = FindPageById(id);
  if (index != -1) SetPageVisible(index, show);
}

int32_t DlgCTabCtrl::FindPageByName(const char* name) const {
  if (!name) return -1;
  for (int i = 0; i < m_nPageCount; ++i) {
    const char* pageName = m_pages[static_cast<std::size_t>(i)].m_pszName;
    if (pageName && std::strcmp(pageName, name) == 0) return i;
  }
  return -1;
}

int32_t DlgCTabCtrl::FindPageById(int32_t id) const {
  for (int i = 0; i < kMaxPages; ++i)
    if (m_pages[static_cast<std::size_t>(i)].m_nId == id) return i;
  return -1;
}

int32_t DlgCTabCtrl::TabOfPage(int32_t pageIndex) const {
  if (pageIndex < 0 || pageIndex >= kMaxPages) return -1;
  int32_t tab = 0;
  for (int i = 0; i < pageIndex; ++i)
    if (m_pages[static_cast<std::size_t>(i)].m_bVisible) ++tab;
  return tab;
}

int32_t DlgCTabCtrl::PageOfTab(int32_t tab) const {
  int32_t position = 0;
  for (int i = 0; i < kMaxPages; ++i) {
    if (!m_pages[static_cast<std::size_t>(i)].m_bVisible) continue;
    if (position == tab) return i;
    ++position;
  }
  return 0;
}

// --- Tabs of pages ------------------------------------------------------------

int32_t DlgCTabCtrl::SetTabText(int32_t pageIndex, const char* text) {
  // A hidden page has no tab: the position computed for it belongs to another
  // page's tab, which is left alone.
  if (!IsPageIndex(pageIndex) || !m_pages[static_cast<std::size_t>(pageIndex)].m_bVisible)
    return -1;
  const int tab = TabOfPage(pageIndex);
  if (tab < 0 || tab >= m_tabs->count()) return -1;
  m_tabs->setTabText(tab, AnsiToQString(text));
  return 1;
}

void DlgCTabCtrl::SetTabImage(int32_t pageIndex, int32_t image) {
  if (!IsPageIndex(pageIndex) || !m_pages[static_cast<std::size_t>(pageIndex)].m_bVisible) return;
  const int tab = TabOfPage(pageIndex);
  if (tab < 0 || tab >= m_tabs->count()) return;
  TabItemState state = m_tabs->tabData(tab).value<TabItemState>();
  state.image = image;
  m_tabs->setTabData(tab, QVariant::fromValue(state));
  m_tabs->setTabIcon(tab, image >= 0 && image < m_images.size() ? m_images[image] : QIcon());
}

// --- Whole-table operations ---------------------------------------------------

void DlgCTabCtrl::ArrangePages() {
  LayoutTabBar();
  const int current = CurrentTab();
  for (int i = 0; i < m_nPageCount; ++i) {
    TabPage& page = m_pages[static_cast<std::size_t>(i)];
    if (IsWindowAlive(page)) {
      page.m_pDialog->move(PageOrigin());
      page.m_pDialog->raise();
      RaiseExtent(page.m_pDialog->size());
    }
    if (current >= 0 && i == PageOfTab(current) && page.m_bVisible)
      ShowPage(i);
    else
      HidePage(i);
  }
}

void DlgCTabCtrl::RefreshCurrentPage() {
  const int pageIndex = PageOfTab(CurrentTab());
  if (!IsPageIndex(pageIndex)) return;
  const TabPage& page = m_pages[static_cast<std::size_t>(pageIndex)];
  if (page.m_bVisible && IsWindowAlive(page)) {
    page.m_pDialog->update();
    page.m_pDialog->OnPageShown();
  }
}

void DlgCTabCtrl::LeaveCurrentPage() {
  const int pageIndex = PageOfTab(CurrentTab());
  if (!IsPageIndex(pageIndex)) return;
  const TabPage& page = m_pages[static_cast<std::size_t>(pageIndex)];
  if (page.m_bVisible && page.m_pDialog) page.m_pDialog->OnPageHidden();
}

void DlgCTabCtrl::UpdatePage(int32_t pageIndex, int32_t save) {
  if (!IsPageIndex(pageIndex)) return;
  const TabPage& page = m_pages[static_cast<std::size_t>(pageIndex)];
  if (page.m_bCreated && IsWindowAlive(page)) page.m_pDialog->Exchange(save, 0);
}

void DlgCTabCtrl::UpdateAllPages() {
  for (int i = 0; i < m_nPageCount; ++i) UpdatePage(i, 0);
}

void DlgCTabCtrl::SetPageReadOnly(int32_t pageIndex, int32_t flag) {
  if (!IsPageIndex(pageIndex)) return;
  const TabPage& page = m_pages[static_cast<std::size_t>(pageIndex)];
  if (IsWindowAlive(page)) page.m_pDialog->SetReadOnly(flag);
}

void DlgCTabCtrl::SetAllPagesReadOnly(int32_t flag) {
  for (int i = 0; i < m_nPageCount; ++i) SetPageReadOnly(i, flag);
}

void DlgCTabCtrl::RemoveAllPages() {
  for (int i = 0; i < m_nPageCount; ++i) DestroyPage(i);
  ClearPages();
}

void DlgCTabCtrl::ClearPages() {
  m_nPageCount = 0;
  for (TabPage& page : m_pages) page = TabPage{};
}

// --- Painting and size ----------------------------------------------------------

QSize DlgCTabCtrl::sizeHint() const {
  const QPoint origin = PageOrigin();
  const QSize tabs = m_tabs->sizeHint();
  return QSize(std::max(tabs.width(), origin.x() + m_pageExtent.right + 2),
               std::max(tabs.height(), origin.y() + m_pageExtent.bottom + 2));
}

void DlgCTabCtrl::resizeEvent(QResizeEvent*) { LayoutTabBar(); }

void DlgCTabCtrl::paintEvent(QPaintEvent*) {
  // The pane the pages lie on, under the row of tabs.
  QPainter painter(this);
  QStyleOptionTabWidgetFrame frame;
  frame.initFrom(this);
  frame.rect = rect().adjusted(0, m_tabs->height() - 1, 0, 0);
  frame.tabBarSize = m_tabs->size();
  frame.shape = m_tabs->shape();
  style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}
