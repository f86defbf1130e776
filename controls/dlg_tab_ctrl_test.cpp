#include "controls/dlg_tab_ctrl.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ddx/my_dialog.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_template.h"

namespace {

using namespace ControlStyle;

constexpr int kEditId = 1001;
constexpr ControlTemplate kPageControls[] = {
    {ControlKind::Edit, kEditId, "", 5, 5, 60, 12, kTabStop | kBorder},
    {ControlKind::Edit, 1002, "", 5, 20, 60, 12, kTabStop | kBorder},
};
constexpr DialogTemplate kSmallPage{101, "Small", "MS Sans Serif", 8, 120, 60, 0, kPageControls};
constexpr DialogTemplate kLargePage{102, "Large", "MS Sans Serif", 8, 200, 90, 0, kPageControls};
// A page template with the child style, which leaves Enter and Esc to the window
// around it.
constexpr DialogTemplate kChildPage{103, "Child", "MS Sans Serif",     8,
                                    120, 60,      DialogStyle::kChild, kPageControls};
constexpr DialogTemplate kHostTemplate{100, "Host", "MS Sans Serif",       8,
                                       260, 160,    DialogStyle::kSysMenu, {}};

using Log = std::vector<std::string>;

// A page that binds one number and writes its hooks to a shared log.
class TestPage : public MyCDialog {
 public:
  TestPage(const DialogTemplate& dialogTemplate, Log* log, std::string name)
      : MyCDialog(dialogTemplate), m_log(log), m_name(std::move(name)) {}

  int32_t value = 0;
  int initCount = 0;

  void OnPageShown() override { m_log->push_back("shown " + m_name); }
  void OnPageHidden() override { m_log->push_back("hidden " + m_name); }

 protected:
  bool OnInitDialog() override {
    MyCDialog::OnInitDialog();
    ++initCount;
    BindEditNumber(kEditId, &value);
    Exchange(0, 0);
    return true;
  }

 private:
  Log* m_log;
  std::string m_name;
};

// The window the tab host lives in: answers the page-selecting message.
class HostDialog : public MyCDialog {
 public:
  explicit HostDialog(Log* log) : MyCDialog(kHostTemplate), m_log(log) {}
  void OnPageSelecting(DlgCTabCtrl* host, int pageIndex, int tabPosition) override {
    lastHost = host;
    m_log->push_back("selecting " + std::to_string(pageIndex) + " tab " +
                     std::to_string(tabPosition));
  }
  DlgCTabCtrl* lastHost = nullptr;

 private:
  Log* m_log;
};

class DlgCTabCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_hostDialog.Create();
    m_tabs = new DlgCTabCtrl(&m_hostDialog);
    m_tabs->setGeometry(0, 0, 400, 300);
  }

  // Page names must outlive the pages; the names table does.
  TestPage& NewPage(const DialogTemplate& t = kSmallPage) {
    const int n = static_cast<int>(m_pages.size());
    m_pages.push_back(std::make_unique<TestPage>(t, &m_log, std::to_string(n)));
    return *m_pages.back();
  }
  void Add(uint8_t visible, uint8_t createOnShow, int32_t id = 0,
           const DialogTemplate& t = kSmallPage) {
    const int n = static_cast<int>(m_pages.size());
    TestPage& page = NewPage(t);
    m_tabs->AddPage(kNames[n], &page, id ? id : t.id + 4096 * n, visible, createOnShow);
  }
  std::vector<QString> TabTexts() const {
    std::vector<QString> texts;
    for (int t = 0; t < m_tabs->TabBar()->count(); ++t)
      texts.push_back(m_tabs->TabBar()->tabText(t));
    return texts;
  }
  bool Shown(int page) const { return m_pages[page]->IsCreated() && !m_pages[page]->isHidden(); }
  void ShowActive() {
    m_hostDialog.show();
    m_hostDialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_hostDialog));
  }
  QLineEdit* PageEdit(int page, int id = kEditId) const {
    return m_pages[static_cast<std::size_t>(page)]->ControlAs<QLineEdit>(id);
  }
  void ClickTab(int tab) {
    m_hostDialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_hostDialog));
    QTest::mouseClick(m_tabs->TabBar(), Qt::LeftButton, {},
                      m_tabs->TabBar()->tabRect(tab).center());
  }

  static constexpr const char* kNames[] = {
      "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "10",
      "11",   "12",  "13",  "14",    "15",   "16",   "17",  "18",    "19",    "20",   "21",
      "22",   "23",  "24",  "25",    "26",   "27",   "28",  "29",    "30",    "31",   "32",
      "33",   "34",  "35",  "36",    "37",   "38",   "39",  "40"};

  Log m_log;
  // Declared before the host dialog: the pages outlive the tab host, as callers'
  // page objects usually do.
  std::vector<std::unique_ptr<TestPage>> m_pages;
  HostDialog m_hostDialog{&m_log};
  DlgCTabCtrl* m_tabs = nullptr;  // child of m_hostDialog
};

// A 41st page changes nothing: no entry, no tab.
TEST_F(DlgCTabCtrlTest, FortyPagesAtMost) {
  for (int i = 0; i < 41; ++i) Add(1, 1);
  EXPECT_EQ(m_tabs->PageCount(), 40);
  EXPECT_EQ(m_tabs->TabBar()->count(), 40);
  EXPECT_EQ(m_tabs->FindPageByName("40"), -1);
  EXPECT_EQ(m_pages[40]->GetTabHost(), nullptr);
}

// The first page is created and shown at once and its tab highlighted, even
// when it is create-on-show; later create-on-show pages wait.
TEST_F(DlgCTabCtrlTest, FirstPageIsCreatedAndShown) {
  Add(1, 1);
  Add(1, 1);
  Add(1, 0);
  EXPECT_TRUE(m_tabs->Page(0).m_bCreated);
  EXPECT_TRUE(Shown(0));
  EXPECT_TRUE(m_tabs->IsTabHighlighted(0));
  EXPECT_FALSE(m_tabs->Page(1).m_bCreated);
  EXPECT_FALSE(m_pages[1]->IsCreated());
  EXPECT_TRUE(m_tabs->Page(2).m_bCreated);  // kept pages are created when added
  EXPECT_FALSE(Shown(2));
  EXPECT_EQ(m_pages[0]->GetTabHost(), m_tabs);
  // Inside a page Enter moves on and Esc is swallowed.
  EXPECT_TRUE(m_pages[0]->EnterNext());
  EXPECT_TRUE(m_pages[0]->IgnoreCancel());
  // The page sits 2 pixels under the first tab.
  const QRect tab0 = m_tabs->TabBar()->tabRect(0);
  EXPECT_EQ(m_pages[0]->pos(), QPoint(tab0.left(), tab0.bottom() + 1 + 2));
  EXPECT_EQ(m_pages[0]->parentWidget(), m_tabs);
}

// A hidden page gets no tab; shown later, its tab goes where the visible pages
// before it put it, so tabs follow page order.
TEST_F(DlgCTabCtrlTest, TabsFollowPageOrder) {
  Add(1, 0);
  Add(0, 0);
  Add(1, 0);
  Add(0, 0);
  EXPECT_EQ(TabTexts(), (std::vector<QString>{"zero", "two"}));
  m_tabs->SetPageVisible(3, 1);
  EXPECT_EQ(TabTexts(), (std::vector<QString>{"zero", "two", "three"}));
  m_tabs->SetPageVisible(1, 1);
  EXPECT_EQ(TabTexts(), (std::vector<QString>{"zero", "one", "two", "three"}));
  m_tabs->SetPageVisibleByName("two", 0);
  m_tabs->SetPageVisibleById(101, 0);  // page 0 is 101 + 0
  EXPECT_EQ(TabTexts(), (std::vector<QString>{"one", "three"}));
  // Any non-zero show value gives the tab back.
  m_tabs->SetPageVisible(2, 7);
  EXPECT_EQ(m_tabs->Page(2).m_bVisible, 1);
  EXPECT_EQ(TabTexts(), (std::vector<QString>{"one", "two", "three"}));
}

// Tab positions and pages with page 1 hidden between two visible ones.
TEST_F(DlgCTabCtrlTest, TabPositionsSkipHiddenPages) {
  Add(1, 0);
  Add(0, 0);
  Add(1, 0);
  struct Case {
    int page, tab;
  };
  for (const Case c : {Case{0, 0}, {1, 1}, {2, 1}, {3, 2}, {39, 2}, {40, -1}, {-1, -1}}) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(m_tabs->TabOfPage(c.page), c.tab);
  }
  for (const Case c : {Case{0, 0}, {2, 1}, {0, 2}, {0, -1}, {0, 40}}) {
    SCOPED_TRACE(c.tab);
    EXPECT_EQ(m_tabs->PageOfTab(c.tab), c.page);
  }
}

// Selecting a hidden page, or an index or id that names no page, selects the
// first visible page; with no visible page nothing is shown.
TEST_F(DlgCTabCtrlTest, SelectFallsBackToFirstVisiblePage) {
  Add(0, 0);
  Add(1, 0);
  Add(0, 0);
  Add(1, 0);
  struct Case {
    const char* how;
    std::function<void()> select;
  };
  const Case cases[] = {
      {"hidden page", [this] { m_tabs->SelectPage(2); }},
      {"index -1", [this] { m_tabs->SelectPage(-1); }},
      {"index 39", [this] { m_tabs->SelectPage(39); }},
      {"index 45", [this] { m_tabs->SelectPage(45); }},
      {"unknown id", [this] { m_tabs->SelectPageById(555); }},
      {"tab beyond the last", [this] { m_tabs->SelectPageByTab(9); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    m_tabs->SelectPage(3);
    ASSERT_TRUE(Shown(3));
    c.select();
    EXPECT_TRUE(Shown(1));
    EXPECT_FALSE(Shown(0));
    EXPECT_FALSE(Shown(2));
    EXPECT_FALSE(Shown(3));
    EXPECT_EQ(m_tabs->CurrentTab(), 0);
    EXPECT_TRUE(m_tabs->IsTabHighlighted(0));
    EXPECT_FALSE(m_tabs->IsTabHighlighted(1));
  }

  m_tabs->SetPageVisible(1, 0);
  m_tabs->SetPageVisible(3, 0);
  m_tabs->SelectPage(1);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Shown(i)) << i;
}

// Selecting by id takes the whole id: bits above the low 12 tell pages apart,
// and the window is built from the template the low 12 bits name.
TEST_F(DlgCTabCtrlTest, IdsWithHighBits) {
  Add(1, 0, 101);
  Add(1, 0, 101 + 4096 * 3);
  EXPECT_EQ(m_tabs->FindPageById(101 + 4096 * 3), 1);
  EXPECT_EQ(m_tabs->FindPageById(101 + 4096), -1);
  EXPECT_EQ(m_tabs->FindPageById(101), 0);
  EXPECT_TRUE(m_pages[1]->IsCreated());
  EXPECT_EQ(m_pages[1]->Template().id, 101);
  m_tabs->SelectPageById(101 + 4096 * 3);
  EXPECT_TRUE(Shown(1));
  // Empty entries hold id 0: the first of them is found, and names no page.
  EXPECT_EQ(m_tabs->FindPageById(0), 2);
  m_tabs->SelectPageById(0);
  EXPECT_TRUE(Shown(0));
  EXPECT_EQ(m_tabs->FindPageByName("nobody"), -1);
  EXPECT_EQ(m_tabs->FindPageByName("ONE"), -1);
  EXPECT_EQ(m_tabs->FindPageByName("one"), 1);
}

// A user's tab change hides the old page first, tells the parent, then shows the
// new page; a create-on-show page is destroyed when left and built again.
TEST_F(DlgCTabCtrlTest, UserTabChange) {
  Add(1, 0);
  Add(1, 1);
  m_log.clear();
  ClickTab(1);
  EXPECT_EQ(m_log, (Log{"hidden 0", "selecting 1 tab 1", "shown 1"}));
  EXPECT_EQ(m_hostDialog.lastHost, m_tabs);
  EXPECT_TRUE(Shown(1));
  EXPECT_FALSE(Shown(0));
  EXPECT_TRUE(m_tabs->IsTabHighlighted(1));
  EXPECT_FALSE(m_tabs->IsTabHighlighted(0));
  EXPECT_EQ(m_pages[1]->initCount, 1);
  EXPECT_TRUE(m_pages[1]->hasFocus() || m_pages[1]->isAncestorOf(QApplication::focusWidget()));

  m_log.clear();
  ClickTab(0);
  EXPECT_EQ(m_log, (Log{"hidden 1", "selecting 0 tab 0", "shown 0"}));
  EXPECT_FALSE(m_pages[1]->IsCreated());
  EXPECT_FALSE(m_tabs->Page(1).m_bCreated);
  EXPECT_EQ(m_pages[0]->initCount, 1);  // a kept page is built once

  ClickTab(1);
  EXPECT_TRUE(Shown(1));
  EXPECT_EQ(m_pages[1]->initCount, 2);
}

// SelectPage shows the chosen page (after the parent hears of it) and hides every
// other, pages after it included.
TEST_F(DlgCTabCtrlTest, SelectPageHooksInOrder) {
  Add(1, 0);
  Add(1, 0);
  Add(1, 0);
  m_log.clear();
  m_tabs->SelectPage(1);
  EXPECT_EQ(m_log, (Log{"hidden 0", "selecting 1 tab 1", "shown 1", "hidden 2"}));
  EXPECT_EQ(m_tabs->CurrentTab(), 1);
}

// With page 0 hidden and the tab of page 2 selected, arranging shows page 2 and
// hides pages 0 and 1.
TEST_F(DlgCTabCtrlTest, ArrangeShowsThePageOfTheSelectedTab) {
  Add(1, 0);
  Add(1, 0);
  Add(1, 0, 0, kLargePage);
  m_tabs->SetPageVisible(0, 0);
  m_tabs->SelectPage(2);
  m_pages[0]->show();  // left on screen by the hiding of its tab
  m_pages[1]->show();
  m_log.clear();
  m_tabs->ArrangePages();
  EXPECT_EQ(m_log, (Log{"hidden 0", "hidden 1", "selecting 2 tab 1", "shown 2"}));
  EXPECT_FALSE(Shown(0));
  EXPECT_FALSE(Shown(1));
  EXPECT_TRUE(Shown(2));
  // The extent covers the largest page.
  EXPECT_EQ(m_tabs->PageExtent(), (TabRect{0, 0, m_pages[2]->width(), m_pages[2]->height()}));
  EXPECT_GT(m_pages[2]->width(), m_pages[0]->width());
}

// Setting the visibility a page already has does nothing, not even a refresh;
// a real change refreshes the current page.
TEST_F(DlgCTabCtrlTest, SameVisibilityDoesNothing) {
  Add(1, 0);
  Add(1, 0);
  Add(0, 0);
  m_log.clear();
  m_tabs->SetPageVisible(1, 1);
  m_tabs->SetPageVisible(2, 0);
  m_tabs->SetPageVisibleByName("nobody", 0);
  EXPECT_TRUE(m_log.empty());
  m_tabs->SetPageVisible(2, 1);
  EXPECT_EQ(m_log, (Log{"shown 0"}));
}

// Tab text and image change on a visible page's own tab; a hidden page has no
// tab and changes none. The name kept for lookups stays.
TEST_F(DlgCTabCtrlTest, TabTextAndImage) {
  Add(1, 0);
  Add(0, 0);
  Add(1, 0);
  EXPECT_EQ(m_tabs->SetTabText(2, "Second"), 1);
  EXPECT_EQ(TabTexts(), (std::vector<QString>{"zero", "Second"}));
  EXPECT_EQ(m_tabs->FindPageByName("two"), 2);
  EXPECT_EQ(m_tabs->SetTabText(1, "Hidden"), -1);
  EXPECT_EQ(m_tabs->SetTabText(-1, "None"), -1);
  EXPECT_EQ(m_tabs->SetTabText(7, "Empty"), -1);
  EXPECT_EQ(TabTexts(), (std::vector<QString>{"zero", "Second"}));
  m_tabs->SetPageVisible(1, 1);  // the tab comes back with the page's name
  EXPECT_EQ(TabTexts(), (std::vector<QString>{"zero", "one", "Second"}));

  m_tabs->SetTabImage(0, 2);
  m_tabs->SetPageVisible(1, 0);
  m_tabs->SetTabImage(1, 5);  // hidden: nothing
  EXPECT_EQ(m_tabs->TabImage(0), 2);
  EXPECT_EQ(m_tabs->TabImage(1), -1);
}

// Bindings of created pages are shown, taken back and locked through the host.
TEST_F(DlgCTabCtrlTest, UpdateAndReadOnly) {
  Add(1, 0);
  Add(1, 1);
  m_pages[0]->value = 42;
  m_tabs->UpdateAllPages();
  auto* edit = m_pages[0]->ControlAs<QLineEdit>(kEditId);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), QStringLiteral("42"));

  edit->setText(QStringLiteral("77"));
  m_pages[0]->value = 0;
  m_tabs->UpdatePage(0, 1);
  EXPECT_EQ(m_pages[0]->value, 77);
  m_tabs->UpdatePage(1, 1);  // not created: nothing to read
  m_tabs->UpdatePage(9, 0);

  m_tabs->SetAllPagesReadOnly(1);
  EXPECT_TRUE(edit->isReadOnly() || !edit->isEnabled());
  m_tabs->SetPageReadOnly(0, 0);
  EXPECT_FALSE(edit->isReadOnly());
  EXPECT_TRUE(edit->isEnabled());
}

// RemoveAllPages destroys the windows and empties the table; ClearPages only
// empties it. Neither takes tabs away.
TEST_F(DlgCTabCtrlTest, RemoveAndClear) {
  Add(1, 0);
  Add(1, 0);
  m_tabs->RemoveAllPages();
  EXPECT_EQ(m_tabs->PageCount(), 0);
  EXPECT_FALSE(m_pages[0]->IsCreated());
  EXPECT_FALSE(m_pages[1]->IsCreated());
  EXPECT_EQ(m_tabs->TabBar()->count(), 2);
  EXPECT_EQ(m_tabs->FindPageByName("zero"), -1);
  m_tabs->DeleteAllItems();
  EXPECT_EQ(m_tabs->TabBar()->count(), 0);

  Add(1, 0);
  m_tabs->ClearPages();
  EXPECT_EQ(m_tabs->PageCount(), 0);
  EXPECT_TRUE(m_pages[2]->IsCreated());
}

// Refresh and leave run the current page's hooks.
TEST_F(DlgCTabCtrlTest, RefreshAndLeave) {
  Add(1, 0);
  Add(1, 0);
  m_tabs->SelectPage(1);
  m_log.clear();
  m_tabs->RefreshCurrentPage();
  m_tabs->LeaveCurrentPage();
  EXPECT_EQ(m_log, (Log{"shown 1", "hidden 1"}));
  EXPECT_TRUE(Shown(1));  // leaving does not touch the window
}

// Pages added hidden while the host is on screen leave the focus where the user
// is typing, and the typing goes on into the page the user sees; a hidden page
// takes the focus only once it is shown.
TEST_F(DlgCTabCtrlTest, PagesBuiltHiddenLeaveTheFocus) {
  ShowActive();
  Add(1, 0);
  QLineEdit* typing = PageEdit(0);
  typing->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), typing);

  Add(1, 0);  // kept: built at once, hidden
  Add(0, 0);  // kept and without a tab
  Add(1, 1);
  m_tabs->CreatePage(3);
  EXPECT_EQ(QApplication::focusWidget(), typing);
  QTest::keyClicks(QApplication::focusWidget(), "7");
  EXPECT_EQ(m_pages[0]->value, 7);
  for (int page = 1; page <= 3; ++page) {
    EXPECT_EQ(m_pages[page]->value, 0) << page;
    EXPECT_TRUE(PageEdit(page)->isEnabled()) << page;
  }

  m_tabs->SelectPage(1);
  EXPECT_EQ(QApplication::focusWidget(), PageEdit(1));
}

// Inside a page Enter moves to the next control and Esc does nothing, whatever
// the style of the page's template: the host stays open.
TEST_F(DlgCTabCtrlTest, PageKeyRulesHoldForEveryTemplateStyle) {
  Add(1, 0, 0, kSmallPage);
  Add(1, 0, 0, kChildPage);
  ShowActive();
  for (int page : {0, 1}) {
    SCOPED_TRACE(page);
    m_tabs->SelectPage(page);
    PageEdit(page)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), PageEdit(page, 1002));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(m_hostDialog.isVisible());
    EXPECT_TRUE(Shown(page));
    EXPECT_EQ(QApplication::focusWidget(), PageEdit(page, 1002));
  }
}

// A page built while a later tab is selected, before the host was ever shown,
// still sits under the first tab, not where a scrolled row of tabs would put it.
TEST_F(DlgCTabCtrlTest, PageBuiltLaterSitsUnderTheFirstTab) {
  for (int i = 0; i < 5; ++i) Add(1, 1);
  m_tabs->SelectPage(4);
  ASSERT_TRUE(Shown(4));
  EXPECT_EQ(m_pages[4]->pos(), m_pages[0]->pos());
  EXPECT_GE(m_pages[4]->x(), 0);
}

// Pages that go before the host, and a host that goes before its pages, leave
// nothing behind and free nothing twice.
TEST(DlgCTabCtrlLifetimeTest, EitherMayGoFirst) {
  Log log;
  {
    auto page = std::make_unique<TestPage>(kSmallPage, &log, "a");
    DlgCTabCtrl tabs;
    tabs.AddPage("a", page.get(), 101, 1, 0);
    page.reset();
    tabs.SelectPage(0);
    tabs.ArrangePages();
    EXPECT_EQ(tabs.PageCount(), 1);
  }
  {
    TestPage page(kSmallPage, &log, "b");
    {
      DlgCTabCtrl tabs;
      tabs.AddPage("b", &page, 101, 1, 0);
      EXPECT_TRUE(page.IsCreated());
    }
    EXPECT_EQ(page.parentWidget(), nullptr);
    EXPECT_EQ(page.GetTabHost(), nullptr);
    EXPECT_FALSE(page.IsCreated());
  }
}

}  // namespace
