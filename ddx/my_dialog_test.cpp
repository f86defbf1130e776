#include "ddx/my_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <tuple>
#include <utility>
#include <vector>

#include "ddx/ddx_test_dialog.h"
#include "ddx/page_host.h"
#include "platform/ui/controls.h"
#include "platform/ui/window_message.h"

namespace {

using namespace ControlStyle;

// The icon resource of these tests (":/icons/134.png").
constexpr int kTestIconId = 134;

const ControlTemplate kHostControls[] = {
    {ControlKind::Edit, 201, "", 5, 5, 60, 12, kTabStop | kBorder | kGroup},
    {ControlKind::Edit, 202, "", 5, 20, 60, 12, kTabStop | kBorder},
    {ControlKind::Static, -1, "label", 5, 35, 60, 8, 0},
    {ControlKind::Edit, 203, "", 5, 45, 60, 12, kTabStop | kBorder},
    {ControlKind::Edit, 204, "", 5, 60, 60, 12, kTabStop | kBorder},
    {ControlKind::IconStatic, 205, nullptr, 70, 5, 20, 20, 0},
    {ControlKind::Static, 206, "text", 70, 30, 40, 8, 0},
    {ControlKind::PushButton, 207, "Icon", 70, 45, 40, 14, kTabStop},
    {ControlKind::DefPushButton, IDOK, "OK", 120, 5, 40, 14, kTabStop | kGroup},
    {ControlKind::PushButton, IDCANCEL, "Cancel", 120, 25, 40, 14, kTabStop},
};
const DialogTemplate kHostTemplate{9002, "Host", "MS Shell Dlg",        8,
                                   170,  80,     DialogStyle::kSysMenu, kHostControls};

// Records the deferred hooks, private messages and commands that reach it.
class HostDialog : public MyCDialog {
 public:
  HostDialog() : MyCDialog(kHostTemplate) {}

  std::vector<std::tuple<int, quintptr, qintptr>> deferred;
  std::vector<uint32_t> passedOn;  // private messages MyCDialog handed to the platform
  std::vector<int> ownCommands;    // commands that reached the dialog's own handling
  int32_t value = 0;
  int32_t valueSeenByHandler = -1;

  void OnDeferred1(quintptr a, qintptr b) override { deferred.emplace_back(1, a, b); }
  void OnDeferred2(quintptr a, qintptr b) override { deferred.emplace_back(2, a, b); }
  void OnDeferred3(quintptr a, qintptr b) override { deferred.emplace_back(3, a, b); }
  void OnPageSelecting(DlgCTabCtrl*, int pageIndex, int tabPosition) override {
    selecting.emplace_back(pageIndex, tabPosition);
  }
  std::vector<std::pair<int, int>> selecting;  // page index, tab position

 protected:
  bool OnWndMsg(uint32_t message, quintptr wParam, qintptr lParam, qintptr* result) override {
    if (MyCDialog::OnWndMsg(message, wParam, lParam, result)) return true;
    passedOn.push_back(message);
    return true;
  }
  bool OnCommand(int id, int code, QWidget* control) override {
    const bool handled = MyCDialog::OnCommand(id, code, control);
    ownCommands.push_back(id);
    if (id == 202 && code == EN_CHANGE) valueSeenByHandler = value;
    return handled;
  }
};

class HostTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialog.Create());
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  }

  QLineEdit* Edit(int id) { return dialog.ControlAs<QLineEdit>(id); }

  HostDialog dialog;
};

// A control's notification reaches the robot before the dialog's own handler:
// the handler already sees the new value.
TEST_F(HostTest, RobotRunsBeforeOwnHandlers) {
  dialog.BindEditNumber(202, &dialog.value);
  Edit(202)->setText(QStringLiteral("42"));
  EXPECT_EQ(dialog.valueSeenByHandler, 42);
}

// With Enter-next, Enter in an edit moves the focus on and the dialog stays;
// Enter on the OK button closes it as usual.
TEST_F(HostTest, EnterNextMovesFocus) {
  dialog.SetEnterNext();
  Edit(201)->setFocus();
  QTest::keyClick(Edit(201), Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(QApplication::focusWidget(), Edit(202));
  QTest::keyClick(Edit(202), Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), Edit(203));
  QWidget* ok = dialog.Control(IDOK);
  ok->setFocus();
  QTest::keyClick(ok, Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), IDOK);
}

// Without Enter-next, Enter in an edit closes the dialog with OK.
TEST_F(HostTest, EnterClosesByDefault) {
  Edit(201)->setFocus();
  QTest::keyClick(Edit(201), Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), IDOK);
}

// An Enter-key entry posts its message instead of closing; with message 0
// Enter does nothing at all.
TEST_F(HostTest, EnterKeyEntries) {
  dialog.SetEnterNext();
  dialog.AddEnterKey(Edit(201), 0, &dialog);
  dialog.AddEnterKey(Edit(203), 5000, &dialog);
  Edit(201)->setFocus();
  QTest::keyClick(Edit(201), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(QApplication::focusWidget(), Edit(201));
  EXPECT_TRUE(dialog.passedOn.empty());

  Edit(203)->setFocus();
  QTest::keyClick(Edit(203), Qt::Key_Return);
  EXPECT_TRUE(dialog.passedOn.empty());  // posted, not yet delivered
  QApplication::processEvents();
  EXPECT_EQ(dialog.passedOn, std::vector<uint32_t>{5000});
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(QApplication::focusWidget(), Edit(203));
}

// With ignore-cancel, Esc and the Cancel button leave the dialog open.
TEST_F(HostTest, IgnoreCancelKeepsDialogOpen) {
  dialog.SetIgnoreCancel();
  Edit(201)->setFocus();
  QTest::keyClick(Edit(201), Qt::Key_Escape);
  EXPECT_TRUE(dialog.isVisible());
  QTest::mouseClick(dialog.ControlAs<QPushButton>(IDCANCEL), Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());
  dialog.close();
  EXPECT_TRUE(dialog.isVisible());
}

// Without it, Esc cancels.
TEST_F(HostTest, EscapeCancels) {
  Edit(201)->setFocus();
  QTest::keyClick(Edit(201), Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), IDCANCEL);
}

// Three requests before the loop runs: the hook runs once, with the first
// request's values; the later messages go on to the platform.
TEST_F(HostTest, DeferredHooksRunOnce) {
  dialog.PostDeferred2(1, 10);
  dialog.PostDeferred2(2, 20);
  dialog.PostDeferred2(3, 30);
  dialog.PostDeferred3(7, -7);
  EXPECT_TRUE(dialog.deferred.empty());  // never inside the caller
  QApplication::processEvents();
  ASSERT_EQ(dialog.deferred.size(), 2u);
  EXPECT_EQ(dialog.deferred[0], std::make_tuple(2, quintptr{1}, qintptr{10}));
  EXPECT_EQ(dialog.deferred[1], std::make_tuple(3, quintptr{7}, qintptr{-7}));
  EXPECT_EQ(dialog.passedOn, (std::vector<uint32_t>{kMsgDeferred2, kMsgDeferred2}));
  // A request message with no request pending runs nothing.
  SendWindowMessage(&dialog, kMsgDeferred1, 5, 5);
  EXPECT_EQ(dialog.deferred.size(), 2u);
  dialog.PostDeferred1(4, 40);
  QApplication::processEvents();
  EXPECT_EQ(dialog.deferred.back(), std::make_tuple(1, quintptr{4}, qintptr{40}));
}

// A page host whose tabs lie ten apart.
class TensHost : public PageHost {
 public:
  int32_t TabOfPage(int32_t pageIndex) const override { return pageIndex * 10; }
};

// The page-selecting message runs the page hook with the tab position that the
// host it carries gives; a bare message of that number, naming its host by a
// number only, goes on to the platform.
TEST_F(HostTest, PageSelectingAnsweredFromTheCarriedHost) {
  TensHost host;
  SendWindowMessage(&dialog, kMsgPageSelecting, reinterpret_cast<quintptr>(&host), 2);
  EXPECT_EQ(dialog.passedOn, std::vector<uint32_t>{kMsgPageSelecting});
  EXPECT_TRUE(dialog.selecting.empty());

  EXPECT_EQ(SendPageSelecting(&dialog, nullptr, host, 3), 0);
  EXPECT_EQ(dialog.selecting, (std::vector<std::pair<int, int>>{{3, 30}}));
  EXPECT_EQ(dialog.passedOn.size(), 1u);
}

// EnableItems walks window order from the first id to the last, statics
// included.
TEST_F(HostTest, EnableItemsInWindowOrder) {
  dialog.EnableItems(202, 204, false);
  EXPECT_TRUE(Edit(201)->isEnabled());
  EXPECT_FALSE(Edit(202)->isEnabled());
  EXPECT_FALSE(dialog.WindowOrder()[2]->isEnabled());  // the static between
  EXPECT_FALSE(Edit(203)->isEnabled());
  EXPECT_FALSE(Edit(204)->isEnabled());
  EXPECT_TRUE(dialog.Control(205)->isEnabled());
  dialog.EnableItem(203, true);
  EXPECT_TRUE(Edit(203)->isEnabled());
  dialog.EnableItem(9999, false);  // no such control: nothing happens
}

// Before the window exists EnableItem does nothing.
TEST(HostBeforeCreate, EnableItemWaitsForWindow) {
  HostDialog d;
  d.EnableItem(201, false);
  d.EnableItemNow(201, false);
  EXPECT_FALSE(d.IsCreated());
}

// The icon size table by requested size and font height.
TEST(HostIcons, IconSizeTable) {
  struct Case {
    int requested;
    int height;
    int size;
  } cases[] = {
      {24, -11, 24}, {24, -16, 32}, {24, -24, 48}, {16, -11, 16}, {24, -19, 32}, {24, -14, 32},
      {24, -13, 24}, {24, -10, 16}, {24, -9, 16},  {24, -8, 16},  {24, 0, 48},   {32, -16, 48},
      {32, -12, 32}, {32, -9, 24},  {32, -8, 16},  {32, -20, 48}, {48, -8, 48},  {48, 5, 48},
      {16, -16, 24}, {16, -10, 16}, {16, -8, 16},  {16, -7, 32},  {20, -30, 32},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MyCDialog::IconSizeFor(c.requested, c.height), c.size)
        << c.requested << " " << c.height;
}

// The dialog's own answer follows its font, read on first use: dialog fonts of
// 8, 12 and 18 points are 11, 16 and 24 pixels high on the 96 dpi screen.
TEST(HostIcons, IconSizeFollowsDialogFont) {
  struct Case {
    int pointSize;
    int fontHeight;
    int size24;
    int size16;
  } cases[] = {{8, -11, 24, 16}, {12, -16, 32, 24}, {18, -24, 48, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointSize);
    const DialogTemplate iconTemplate{9004, "Icons", "MS Shell Dlg", c.pointSize, 80, 40, 0, {}};
    MyCDialog iconDialog(iconTemplate);
    EXPECT_EQ(iconDialog.FontHeight(), 0);
    EXPECT_EQ(iconDialog.IconSizeForFont(24), c.size24);
    EXPECT_EQ(iconDialog.FontHeight(), c.fontHeight);
    EXPECT_EQ(iconDialog.IconSizeForFont(16), c.size16);
  }
}

// SetControlIcon sets the icon at the size for the dialog font on a push button
// and on an icon static; an edit or a text static is left alone.
TEST_F(HostTest, SetControlIcon) {
  const int size = dialog.IconSizeForFont(32);
  auto* button = dialog.ControlAs<QPushButton>(207);
  dialog.SetControlIcon(207, kTestIconId, 32);
  EXPECT_FALSE(button->icon().isNull());
  EXPECT_EQ(button->iconSize(), QSize(size, size));
  Edit(201)->setText(QStringLiteral("keep"));
  dialog.SetControlIcon(201, kTestIconId, 32);
  EXPECT_EQ(Edit(201)->text(), "keep");
  dialog.SetControlIcon(206, kTestIconId, 32);
  EXPECT_EQ(dialog.ControlAs<QLabel>(206)->text(), "text");
  EXPECT_TRUE(dialog.ControlAs<QLabel>(206)->pixmap().isNull());

  auto* iconStatic = dialog.ControlAs<QLabel>(205);
  ASSERT_NE(iconStatic, nullptr);
  ASSERT_TRUE(iconStatic->pixmap().isNull());
  dialog.SetControlIcon(205, kTestIconId, 32);
  EXPECT_EQ(iconStatic->pixmap().deviceIndependentSize().toSize(), QSize(size, size));
}

// SetReadOnly locks and unlocks the bound controls.
TEST_F(HostTest, SetReadOnly) {
  char text[10] = {};
  dialog.BindEditText(201, text, 10);
  dialog.SetReadOnly(1);
  EXPECT_TRUE(Edit(201)->isReadOnly());
  EXPECT_FALSE(Edit(202)->isReadOnly());
  dialog.SetReadOnly(0);
  EXPECT_FALSE(Edit(201)->isReadOnly());
}

// DoModalCaption shows its caption as the title; without one the template's
// title stays.
TEST(HostModal, DoModalCaption) {
  for (const char* caption :
       {static_cast<const char*>("Nastaven\xED"), static_cast<const char*>(nullptr)}) {
    HostDialog d;
    QString title;
    QTimer::singleShot(0, &d, [&] {
      title = d.windowTitle();
      d.EndDialog(IDOK);
    });
    EXPECT_EQ(d.DoModalCaption(caption), IDOK);
    EXPECT_EQ(title, caption ? QStringLiteral("Nastavení") : QStringLiteral("Host"));
    EXPECT_EQ(d.Caption(), caption);
  }
}

// A property page routes its controls' notifications to its robot.
TEST(HostPage, PropertyPageRoutesToRobot) {
  static const ControlTemplate controls[] = {
      {ControlKind::Edit, 301, "", 5, 5, 60, 12, kTabStop | kBorder},
  };
  static const DialogTemplate pageTemplate{9003, "", "MS Shell Dlg",      8,
                                           80,   30, DialogStyle::kChild, controls};
  MyCPropertyPage page(pageTemplate);
  ASSERT_TRUE(page.Create());
  EXPECT_EQ(page.Dialog(), &page);
  int32_t value = 0;
  page.BindEditNumber(301, &value);
  page.ControlAs<QLineEdit>(301)->setText(QStringLiteral("17"));
  EXPECT_EQ(value, 17);
}

}  // namespace
