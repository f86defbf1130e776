// Showing bound variables in a real dialog: what the controls show, and that
// showing leaves every variable as it was.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <functional>
#include <memory>

#include "ddx/ddx_robot.h"
#include "ddx/ddx_test_dialog.h"
#include "platform/ui/controls.h"
#include "tests/support/gui_input.h"

namespace {

using ddx_test::TestDialog;

// A number or a date whose text is longer than the limit its binding sets for
// typing is shown whole, and the read-back of the shown text keeps the value;
// the limit still holds what the user types.
TEST(ShowTest, NumbersAndDatesLongerThanTheirLimitShowWholeAndStay) {
  struct Vars {
    int32_t number = 0;
    uint32_t hex = 0;
    DDX_Date date{};
  };
  const struct {
    const char* what;
    int id;
    std::function<void(TestDialog&, Vars&)> bind;
    const char* shown;
    std::function<bool(const Vars&)> kept;
  } cases[] = {
      {"20: 150 in 0..23", 1088,
       [](TestDialog& d, Vars& v) {
         v.number = 150;
         d.BindEditNumber(1088, &v.number, 0, 23, 0);
       },
       "150", [](const Vars& v) { return v.number == 150; }},
      {"20: -10 in -5..10", 120,
       [](TestDialog& d, Vars& v) {
         v.number = -10;
         d.BindEditNumber(120, &v.number, -5, 10, 0);
       },
       "-10", [](const Vars& v) { return v.number == -10; }},
      {"21: 1FF in 10..FF", 122,
       [](TestDialog& d, Vars& v) {
         v.hex = 0x1FF;
         d.BindEditHex(122, &v.hex, 0x10, 0xFF, 0);
       },
       "1FF", [](const Vars& v) { return v.hex == 0x1FFu; }},
      {"23: year 65535", 123,
       [](TestDialog& d, Vars& v) {
         v.date = DDX_Date{31, 12, 65535};
         d.BindEditDate(123, &v.date);
       },
       "31.12.65535",
       [](const Vars& v) {
         return v.date.day == 31 && v.date.month == 12 && v.date.year == 65535;
       }},
  };
  for (const auto& c : cases) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create());
    Vars vars;
    c.bind(dialog, vars);
    dialog.Exchange(0, 0);
    auto* edit = dialog.ControlAs<EditControl>(c.id);
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown)) << c.what;
    EXPECT_TRUE(c.kept(vars)) << c.what;
    EXPECT_LT(edit->LimitText(), edit->text().size()) << c.what;
    edit->end(false);
    TypeText(edit, QStringLiteral("1"));
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown)) << c.what << ": typed beyond the limit";
  }
}

// A long name shown in its edit is shown from its start.
TEST(ShowTest, LongTextShowsItsStart) {
  TestDialog dialog;
  ASSERT_TRUE(dialog.Create());
  char name[50] = "HC Dynamo Pardubice, junior team under eighteen";
  dialog.BindEditText(101, name, sizeof name);
  dialog.Exchange(0, 0);
  auto* edit = dialog.ControlAs<EditControl>(101);
  EXPECT_EQ(edit->text().size(), static_cast<qsizetype>(std::strlen(name)));
  EXPECT_EQ(edit->cursorPosition(), 0);
}

// The 16-bit text kinds take any character typed into a combo box's edit
// field, as 16-bit edits do; the 8-bit kind keeps refusing what Windows-1250
// lacks.
TEST(ShowTest, WideComboKindsTakeAnyText) {
  TestDialog dialog;
  ASSERT_TRUE(dialog.Create());
  char ansi[20] = {};
  char16_t wide[20] = {};
  char16_t exact[20] = {};
  dialog.BindComboText(105, ansi, 20);
  dialog.BindComboTextW(106, wide, 20);
  dialog.BindComboExactW(109, exact, 20);
  dialog.Exchange(0, 0);
  const QString typed = QStringLiteral("Łódź 漢字");
  for (int id : {105, 106, 109}) TypeText(dialog.ControlAs<QComboBox>(id)->lineEdit(), typed);
  dialog.Exchange(1, 0);
  EXPECT_STREQ(ansi,
               "\xA3\xF3"
               "d\x9F ");
  EXPECT_EQ(QString::fromUtf16(wide), typed);
  EXPECT_EQ(QString::fromUtf16(exact), typed);
}

}  // namespace
