#include "controls/dialog_helpers.h"

#include <QPushButton>
#include <array>

#include <gtest/gtest.h>

#include "controls/local_date.h"
#include "ddx/ddx_types.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/notify_codes.h"

namespace {

using namespace ControlStyle;

// Window order differs from id order: 10, 30, 20, 40, 50.
constexpr std::array kControls = {
    ControlTemplate{ControlKind::Edit, 10, "", 5, 5, 60, 12, kTabStop | kBorder},
    ControlTemplate{ControlKind::Edit, 30, "", 5, 20, 60, 12, kTabStop | kBorder},
    ControlTemplate{ControlKind::Static, 20, "Label", 5, 35, 60, 10, 0},
    ControlTemplate{ControlKind::PushButton, 40, "Press", 5, 50, 60, 14, kTabStop},
    ControlTemplate{ControlKind::Edit, 50, "", 5, 70, 60, 12, kTabStop | kBorder},
};
constexpr DialogTemplate kDialog{900, "Helpers", "MS Sans Serif",       8,
                                 120, 100,       DialogStyle::kSysMenu, kControls};

std::vector<int> VisibleIds(const DialogWindow& dialog) {
  std::vector<int> ids;
  for (QWidget* control : dialog.WindowOrder())
    if (!control->isHidden()) ids.push_back(dialog.ControlId(control));
  return ids;
}

// Runs of controls follow the window order, and a last id that does not follow
// the first (or names nothing) runs to the last control.
TEST(ShowItemRangeTest, FollowsWindowOrder) {
  struct Case {
    int first, last;
    std::vector<int> visibleAfterHide;
  };
  const Case cases[] = {
      {30, 40, {10, 50}},              // 30, 20, 40: not by number
      {20, 20, {10, 30, 40, 50}},      // one control
      {40, 30, {10, 30, 20}},          // last comes first: 40 to the end
      {30, 99, {10}},                  // last names nothing: 30 to the end
      {99, 50, {10, 30, 20, 40, 50}},  // first names nothing: nothing happens
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " to " << c.last);
    DialogWindow dialog(kDialog);
    dialog.Create();
    ShowItemRange(&dialog, c.first, c.last, SW_HIDE);
    EXPECT_EQ(VisibleIds(dialog), c.visibleAfterHide);
    ShowItemRange(&dialog, c.first, c.last, SW_SHOW);
    EXPECT_EQ(VisibleIds(dialog), (std::vector<int>{10, 30, 20, 40, 50}));
  }
}

// ShowItem hides with SW_HIDE and shows with any other command; an id that names
// no control and a dialog whose window was not created are left alone.
TEST(ShowItemTest, HidesAndShowsOneControl) {
  DialogWindow dialog(kDialog);
  ShowItem(&dialog, 30, SW_HIDE);  // not created yet: nothing to do
  dialog.Create();
  ShowItem(&dialog, 30, SW_HIDE);
  ShowItem(&dialog, 99, SW_HIDE);
  EXPECT_EQ(VisibleIds(dialog), (std::vector<int>{10, 20, 40, 50}));
  ShowItem(&dialog, 30, SW_SHOWNA);
  EXPECT_EQ(VisibleIds(dialog), (std::vector<int>{10, 30, 20, 40, 50}));
}

// Only edit controls switch to read-only; the result says whether one did.
TEST(SetItemReadOnlyTest, SwitchesEditControlsOnly) {
  DialogWindow dialog(kDialog);
  dialog.Create();
  auto* edit = dialog.ControlAs<EditControl>(30);
  ASSERT_NE(edit, nullptr);
  EXPECT_NE(SetItemReadOnly(&dialog, 30, 1), 0);
  EXPECT_TRUE(edit->isReadOnly());
  EXPECT_NE(SetItemReadOnly(&dialog, 30, 0), 0);
  EXPECT_FALSE(edit->isReadOnly());
  EXPECT_EQ(SetItemReadOnly(&dialog, 40, 1), 0);
  EXPECT_EQ(SetItemReadOnly(&dialog, 99, 1), 0);
}

// Records the commands of its controls.
class RecordingDialog : public DialogWindow {
 public:
  using DialogWindow::DialogWindow;
  std::vector<std::pair<int, int>> commands;

 protected:
  bool OnCommand(int id, int code, QWidget* control) override {
    commands.emplace_back(id, code);
    return DialogWindow::OnCommand(id, code, control);
  }
};

// The new edit keeps the id, the place in window and tab order and the font, and
// is one pixel wider and taller; its notifications reach the dialog.
TEST(ReplaceWithEditTest, TakesOverTheControlsPlace) {
  RecordingDialog dialog(kDialog);
  dialog.Create();
  QWidget* old = dialog.Control(20);
  ASSERT_NE(old, nullptr);
  QFont font = old->font();
  font.setPixelSize(17);
  old->setFont(font);
  const QRect before = old->geometry();

  EXPECT_NE(ReplaceWithEdit(&dialog, 20), 0);
  auto* edit = dialog.ControlAs<EditControl>(20);
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(old->isHidden());
  EXPECT_EQ(edit->geometry(), QRect(before.topLeft(), before.size() + QSize(1, 1)));
  EXPECT_EQ(edit->font().pixelSize(), 17);
  EXPECT_EQ(dialog.WindowOrder()[2], edit);
  EXPECT_EQ(dialog.NextSibling(dialog.Control(30)), edit);
  EXPECT_EQ(dialog.NextSibling(edit), dialog.Control(40));
  EXPECT_EQ(dialog.Control(30)->nextInFocusChain(), edit);

  dialog.commands.clear();
  edit->setText(QStringLiteral("typed"));
  EXPECT_EQ(dialog.commands, (std::vector<std::pair<int, int>>{{20, EN_CHANGE}}));
  EXPECT_EQ(ReplaceWithEdit(&dialog, 99), 0);
}

// Derived heights are scaled and truncated toward zero; the weight and face are
// the caller's, the rest the window's.
TEST(CreateDerivedFontTest, ScalesHeightTowardZero) {
  struct Case {
    int pixelHeight;
    double scale;
    int derivedPixels;
  };
  const Case cases[] = {
      {11, 1.5, 16},  // -16.5 becomes -16
      {11, 2.0, 22}, {16, 0.5, 8},
      {13, 1.0, 13}, {11, 0.05, 11},  // scales to nothing: the window's height stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pixelHeight << " x " << c.scale);
    QWidget window;
    QFont base = window.font();
    base.setPixelSize(c.pixelHeight);
    base.setItalic(true);
    window.setFont(base);
    EXPECT_EQ(LogicalFontHeight(&window), -c.pixelHeight);

    std::optional<QFont> font;
    CreateDerivedFont(&window, font, c.scale, 700);
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->pixelSize(), c.derivedPixels);
    EXPECT_EQ(font->weight(), QFont::Bold);
    EXPECT_TRUE(font->italic());
    EXPECT_EQ(font->family(), base.family());
  }
}

// A font object that already holds a font is kept as it is.
TEST(CreateDerivedFontTest, SecondCallChangesNothing) {
  QWidget window;
  QFont base = window.font();
  base.setPixelSize(11);
  window.setFont(base);
  std::optional<QFont> font;
  CreateDerivedFont(&window, font, 1.5, 700, "Liberation Serif");
  ASSERT_TRUE(font.has_value());
  EXPECT_EQ(font->family(), QStringLiteral("Liberation Serif"));
  EXPECT_EQ(font->pixelSize(), 16);

  CreateDerivedFont(&window, font, 3.0, 400);
  EXPECT_EQ(font->pixelSize(), 16);
  EXPECT_EQ(font->weight(), QFont::Bold);
  EXPECT_EQ(font->family(), QStringLiteral("Liberation Serif"));
}

// Face names keep their first 31 characters; weight 0 is the normal weight.
TEST(CreateDerivedFontTest, FaceNameAndDefaultWeight) {
  QWidget window;
  std::optional<QFont> font;
  CreateDerivedFont(&window, font, 1.0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh");
  ASSERT_TRUE(font.has_value());
  EXPECT_EQ(font->family(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcde"));
  EXPECT_EQ(font->weight(), QFont::Normal);
}

// Today's date comes from the date source; without one the date is all zero.
TEST(GetTodayTest, ReadsTheLocalDate) {
  DDX_Date date{9, 9, 9};
  {
    ScopedLocalDateSource fixed([] { return std::optional<LocalDate>(LocalDate{2003, 7, 4}); });
    GetToday(date);
  }
  EXPECT_EQ(+date.day, 4);
  EXPECT_EQ(+date.month, 7);
  EXPECT_EQ(+date.year, 2003);

  ScopedLocalDateSource broken(nullptr);
  GetToday(date);
  EXPECT_EQ(+date.day, 0);
  EXPECT_EQ(+date.month, 0);
  EXPECT_EQ(+date.year, 0);
}

// The system's date is used when no source is set.
TEST(GetTodayTest, SystemDateIsPlausible) {
  DDX_Date date{};
  GetToday(date);
  EXPECT_GE(+date.year, 2024);
  EXPECT_GE(+date.month, 1);
  EXPECT_LE(+date.month, 12);
  EXPECT_GE(+date.day, 1);
  EXPECT_LE(+date.day, 31);
}

}  // namespace
