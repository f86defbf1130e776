#include "ddx/ddx_robot.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <cstring>
#include <functional>

#include "ddx/ddx_access.h"
#include "ddx/ddx_robot_test_api.h"
#include "ddx/ddx_test_dialog.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/controls.h"
#include "tests/support/message_box_answerer.h"

namespace {

using ddx_test::RecordCombo;
using ddx_test::TestDialog;

class RobotTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dialog.Create()); }

  void ShowActive() {
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  }

  QLineEdit* Edit(int id) { return dialog.ControlAs<QLineEdit>(id); }
  QComboBox* Combo(int id) { return dialog.ControlAs<QComboBox>(id); }
  QCheckBox* Check(int id) { return dialog.ControlAs<QCheckBox>(id); }
  QRadioButton* Radio(int id) { return dialog.ControlAs<QRadioButton>(id); }
  QDateEdit* Picker(int id) { return dialog.ControlAs<QDateEdit>(id); }

  // Replaces an edit's text as the user would: select all, then type.
  void Type(int id, const char* text) {
    QLineEdit* edit = Edit(id);
    edit->setFocus();
    edit->selectAll();
    if (*text)
      QTest::keyClicks(edit, QString::fromLatin1(text));
    else
      QTest::keyClick(edit, Qt::Key_Delete);
  }

  void SetItemData(int id, std::initializer_list<quintptr> data) {
    int i = 0;
    for (quintptr d : data) SetComboItemData(Combo(id), i++, d);
  }

  // The variables of the button, picker and address kinds, bound in one go.
  struct ButtonVars {
    uint8_t two = 0, three = 0;
    char space = ' ', digit = '0';
    uint32_t word = 0;
    int8_t choice = 0;
    DDX_Date date{};
    DDX_SqlTimestamp stamp{};
    DDX_SqlDate sqlDate{};
    uint32_t address = 0;
  };
  void BindButtons(ButtonVars& v) {
    dialog.BindCheck(130, &v.two);
    dialog.BindCheck(131, &v.three);
    dialog.BindCheckSpace(132, &v.space);
    dialog.BindCheckDigit(133, &v.digit);
    dialog.BindCheckBit(134, &v.word, 3);
    dialog.BindRadioGroup(140, &v.choice);
    dialog.BindPickerDate(150, &v.date);
    dialog.BindPickerTimestamp(151, &v.stamp);
    dialog.BindPickerSqlDate(152, &v.sqlDate);
    dialog.BindIpAddress(160, &v.address);
    dialog.Exchange(0, 0);
  }

  TestDialog dialog;
};

// --- Registration.

// A range limits the edit to the longer printed bound; a range from 0 up makes
// it digits-only, a negative minimum keeps the minus sign possible.
TEST_F(RobotTest, NumberSetUpLimitsAndDigits) {
  int32_t hour = 0, offset = 0, score = 0;
  dialog.BindEditNumber(1088, &hour, 0, 23, 0);
  dialog.BindEditNumber(120, &offset, -5, 10, 0);
  dialog.BindEditNumber(1095, &score);
  EXPECT_EQ(dialog.ControlAs<EditControl>(1088)->LimitText(), 2);
  EXPECT_EQ(dialog.ControlAs<EditControl>(120)->LimitText(), 2);
  EXPECT_EQ(dialog.ControlAs<EditControl>(1095)->LimitText(), 12);
  QTest::keyClicks(Edit(1088), "-2a");
  EXPECT_EQ(Edit(1088)->text(), "2");
  QTest::keyClicks(Edit(120), "-5");
  EXPECT_EQ(Edit(120)->text(), "-5");

  int64_t big = 0;
  uint32_t hex = 0;
  DDX_Date date{};
  dialog.BindEditNumber64(121, &big, 0);
  dialog.BindEditHex(122, &hex, 16, 255, 0);
  dialog.BindEditDate(123, &date);
  EXPECT_EQ(dialog.ControlAs<EditControl>(121)->LimitText(), 20);
  EXPECT_EQ(dialog.ControlAs<EditControl>(122)->LimitText(), 2);
  EXPECT_EQ(dialog.ControlAs<EditControl>(123)->LimitText(), 10);
  QTest::keyClicks(Edit(122), "fe");
  EXPECT_EQ(Edit(122)->text(), "FE");
}

// Text bindings limit the control to capacity - 1 characters.
TEST_F(RobotTest, TextSetUpLimits) {
  char a[50] = {};
  char16_t w[8] = {};
  char r[5] = {};
  char c[6] = {};
  dialog.BindEditText(101, a, 50);
  dialog.BindEditTextW(102, w, 8);
  dialog.BindRichText(103, r, 5);
  dialog.BindComboText(105, c, 6);
  EXPECT_EQ(dialog.ControlAs<EditControl>(101)->LimitText(), 49);
  EXPECT_EQ(dialog.ControlAs<EditControl>(102)->LimitText(), 7);
  EXPECT_EQ(dialog.ControlAs<RichEditControl>(103)->LimitText(), 4);
  EXPECT_TRUE(dialog.ControlAs<RichEditControl>(103)->ChangeNotify());
  EXPECT_EQ(EditFieldOf(Combo(105))->LimitText(), 5);
}

// A 16-bit text binding takes over the control's first binding in place.
TEST_F(RobotTest, EditTextWReplacesFirstBinding) {
  int32_t n = 0, m = 0;
  char16_t text[10] = u"abc";
  dialog.BindEditNumber(101, &n);
  dialog.BindEditNumber(102, &m);
  dialog.BindEditNumber(101, &m);
  dialog.BindEditTextW(101, text, 10);
  ASSERT_EQ(dialog.Count(), 3);
  EXPECT_EQ(dialog.Item(0).m_nKind, DDX_Kind::EditTextW);
  EXPECT_EQ(dialog.Item(0).m_pVar, text);
  EXPECT_EQ(dialog.Item(2).m_nKind, DDX_Kind::EditNumber);
  dialog.BindEditTextW(170, text, 10);
  EXPECT_EQ(dialog.Count(), 4);
}

// Two bindings of one control: both are written (the later wins what is
// shown), and a user change reaches only the first.
TEST_F(RobotTest, ControlBoundTwice) {
  int32_t first = 5, second = 7;
  dialog.BindEditNumber(1095, &first);
  dialog.BindEditNumber(1095, &second);
  dialog.Exchange(0, 0);
  EXPECT_EQ(Edit(1095)->text(), "7");
  EXPECT_EQ(first, 7);  // read back while the second one was written
  Type(1095, "12");
  EXPECT_EQ(first, 12);
  EXPECT_EQ(second, 7);
}

// Character and byte variables are normalised at registration.
TEST_F(RobotTest, CheckVariablesNormalised) {
  char space1 = 'x', space2 = '1', digit1 = 'y', digit2 = '0';
  uint32_t wide = 257;
  int32_t radio = 0x1234;
  uint32_t bits = 0;
  dialog.BindCheckSpace(132, &space1);
  dialog.BindCheckSpace(132, &space2);
  dialog.BindCheckDigit(133, &digit1);
  dialog.BindCheckDigit(133, &digit2);
  dialog.BindCheck(130, &wide);
  dialog.BindRadioGroup(140, &radio);
  dialog.BindCheckBit(134, &bits, 35);
  EXPECT_EQ(space1, ' ');
  EXPECT_EQ(space2, '1');
  EXPECT_EQ(digit1, '0');
  EXPECT_EQ(digit2, '0');
  EXPECT_EQ(wide, 1u);
  EXPECT_EQ(radio, 0x34);
  EXPECT_EQ(dialog.Item(dialog.Count() - 1).m_nOptions, 3u);
}

// The radio walk binds the buttons of the group only: the static and the
// check box are passed over, the group-start button ends the group.
TEST_F(RobotTest, RadioGroupRegistration) {
  int8_t choice = 0;
  dialog.BindRadioGroup(140, &choice);
  ASSERT_EQ(dialog.Count(), 3);
  const int ids[] = {140, 141, 142};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dialog.Item(i).m_nID, ids[i]);
    EXPECT_EQ(dialog.Item(i).m_nKind, DDX_Kind::RadioGroup);
    EXPECT_EQ(dialog.Item(i).m_nA, i);
  }
  // Starting at a control that is not a radio button still binds the buttons
  // that follow it.
  int8_t other = 0;
  dialog.BindRadioGroup(143, &other);
  EXPECT_EQ(dialog.Count(), 3);
  dialog.BindRadioGroup(9999, &other);
  EXPECT_EQ(dialog.Count(), 3);
}

// The table grows by ten slots; earlier bindings keep their contents.
TEST_F(RobotTest, TableGrowsByTen) {
  int32_t vars[11] = {};
  for (int i = 0; i < 10; ++i) dialog.BindEditNumber(1095, &vars[i], -i, i, 0);
  EXPECT_EQ(DdxRobotTestApi::Capacity(dialog), 10);
  dialog.BindEditNumber(1095, &vars[10]);
  EXPECT_EQ(DdxRobotTestApi::Capacity(dialog), 20);
  EXPECT_EQ(dialog.Count(), 11);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(dialog.Item(i).m_pVar, &vars[i]);
    EXPECT_EQ(dialog.Item(i).m_nA, -i);
    EXPECT_EQ(dialog.Item(i).m_nB, i);
  }
}

// A general number binding of an unsupported width registers nothing.
TEST_F(RobotTest, NumberWidthMustBeFourOrEight) {
  int16_t small = 0;
  dialog.BindNumber(1095, &small, 0, 2, 0, 0, 0);
  EXPECT_EQ(dialog.Count(), 0);
}

// --- Transfer to controls.

// Every edit-like kind's text form, one row per case.
TEST_F(RobotTest, EditTextForms) {
  struct Vars {
    int32_t i32 = 0;
    int64_t i64 = 0;
    uint32_t u32 = 0;
    double real = 0;
    DDX_Date date{};
  };
  struct Case {
    const char* name;
    std::function<void(TestDialog&, Vars&)> bind;
    const char* text;
  };
  static const char kFormat[] = "%.2f K\x9A";  // "Kš" in Windows-1250
  // clang-format off
  const Case cases[] = {
      {"score 0", [](TestDialog& d, Vars& v) { v.i32 = 0; d.BindEditNumber(1095, &v.i32); }, "0"},
      {"score -7", [](TestDialog& d, Vars& v) { v.i32 = -7; d.BindEditNumber(1095, &v.i32); }, "-7"},
      {"blank zero", [](TestDialog& d, Vars& v) { d.BindEditNumber(1095, &v.i32, DdxOption::BlankZero); }, ""},
      {"64-bit", [](TestDialog& d, Vars& v) { v.i64 = 4294967296LL; d.BindEditNumber64(1095, &v.i64, DdxOption::BlankZero); }, "4294967296"},
      {"64-bit zero", [](TestDialog& d, Vars& v) { d.BindEditNumber64(1095, &v.i64, DdxOption::BlankZero); }, ""},
      {"hex blank", [](TestDialog& d, Vars& v) { d.BindEditHex(1095, &v.u32, DdxOption::BlankZero); }, ""},
      {"hex 255", [](TestDialog& d, Vars& v) { v.u32 = 255; d.BindEditHex(1095, &v.u32, DdxOption::BlankZero); }, "FF"},
      {"date", [](TestDialog& d, Vars& v) { v.date = {17, 5, 1997}; d.BindEditDate(1095, &v.date); }, "17.5.1997"},
      {"date 2000", [](TestDialog& d, Vars& v) { v.date = {1, 1, 2000}; d.BindEditDate(1095, &v.date); }, "1.1.2000"},
      {"no date", [](TestDialog& d, Vars& v) { d.BindEditDate(1095, &v.date); }, ""},
      {"real", [](TestDialog& d, Vars& v) { v.real = 0.1; d.BindEditReal(1095, &v.real, 0); }, "0.1"},
      {"real 1e20", [](TestDialog& d, Vars& v) { v.real = 1e20; d.BindEditReal(1095, &v.real, 0); }, "1e+20"},
      {"grouped two", [](TestDialog& d, Vars& v) { v.real = 1234567.891; d.BindEditReal(1095, &v.real, DdxOption::GroupedTwoDecimals); }, "1 234 567.89"},
      {"grouped none wins", [](TestDialog& d, Vars& v) { v.real = 1234.5; d.BindEditReal(1095, &v.real, DdxOption::GroupedNoDecimals | DdxOption::GroupedTwoDecimals); }, "1 234"},
      {"real blank", [](TestDialog& d, Vars& v) { d.BindEditReal(1095, &v.real, DdxOption::BlankZero | DdxOption::GroupedTwoDecimals); }, ""},
      {"format", [](TestDialog& d, Vars& v) { v.real = 2.5; d.BindEditReal(1095, &v.real, kFormat, 0, 0, 0); }, "2.50 Kš"},
      {"format ignores grouping", [](TestDialog& d, Vars& v) { v.real = 1234; d.BindEditReal(1095, &v.real, "%.0f", 0, 0, DdxOption::GroupedTwoDecimals); }, "1234"},
      {"unsafe format", [](TestDialog& d, Vars& v) { v.real = 1.5; d.BindEditReal(1095, &v.real, "%s%s%n", 0, 0, 0); }, "1.5"},
      {"combo number", [](TestDialog& d, Vars& v) { v.i32 = -12; d.BindComboEditNumber(109, &v.i32); }, "-12"},
      {"combo hex", [](TestDialog& d, Vars& v) { v.u32 = 0xABC; d.BindComboEditHex(110, &v.u32); }, "ABC"},
  };
  // clang-format on
  for (const Case& c : cases) {
    Vars v;
    TestDialog d;
    ASSERT_TRUE(d.Create());
    c.bind(d, v);
    d.Exchange(0, 0);
    const int id = d.Item(0).m_nID;
    EXPECT_EQ(ddx::ControlText(d.Control(id)), QString::fromUtf8(c.text)) << c.name;
    EXPECT_EQ(d.hooks, std::vector<int>{0}) << c.name;
  }
}

// Text buffers are shown up to their zero or their capacity, never beyond.
TEST_F(RobotTest, TextKindsShowUpToCapacity) {
  char unterminated[4] = {'a', 'b', 'c', 'd'};
  char cz[10] = "\x9A\xE8";  // "šč" in Windows-1250
  char16_t wide[6] = u"w\u0142\u00F3d";
  char rich[8] = "line";
  char16_t richW[8] = u"r\u0159";
  char comboText[10] = "Beta";
  char16_t comboTextW[10] = u"fre\u00EA";
  dialog.BindEditText(101, unterminated, 4);
  dialog.BindEditTextW(102, wide, 6);
  dialog.BindRichText(103, rich, 8);
  dialog.BindRichTextW(104, richW, 8);
  dialog.BindComboText(105, comboText, 10);
  dialog.BindComboTextW(106, comboTextW, 10);
  dialog.BindEditText(170, cz, 10);
  // The text form of a buffer without a zero is all of it, shown whole (the
  // edit's limit, capacity - 1, holds only what the user types); the read-back
  // keeps what the buffer can take.
  EXPECT_EQ(ddx::AnsiVarText(unterminated, 4), "abcd");
  dialog.Exchange(0, 0);
  EXPECT_EQ(Edit(101)->text(), "abcd");
  EXPECT_EQ(Edit(102)->text(), QString::fromUtf16(u"w\u0142\u00F3d"));
  EXPECT_EQ(dialog.ControlAs<QPlainTextEdit>(103)->toPlainText(), "line");
  EXPECT_EQ(dialog.ControlAs<QPlainTextEdit>(104)->toPlainText(), QString::fromUtf16(u"r\u0159"));
  EXPECT_EQ(Combo(105)->currentText(), "Beta");
  EXPECT_EQ(Combo(106)->currentText(), QString::fromUtf16(u"fre\u00EA"));
  EXPECT_EQ(Edit(170)->text(), QString::fromUtf16(u"\u0161\u010D"));
  // Shown and read back: the read-back terminates within the capacity.
  EXPECT_STREQ(std::string(unterminated, 3).c_str(), "abc");
  EXPECT_EQ(unterminated[3], '\0');
}

// The selection kinds select by index, by value read from the item texts, or
// by exact text; a value with no item clears the selection.
TEST_F(RobotTest, ComboSelectionForms) {
  struct Case {
    const char* name;
    int id;
    std::function<void(TestDialog&)> bind;
    int selected;
  };
  static int32_t i32;
  static uint32_t u32;
  static double real;
  static char text[20];
  static char16_t textW[20];
  static char pairText[20];
  // clang-format off
  const Case cases[] = {
      {"index 1", 107, [](TestDialog& d) { i32 = 1; d.BindComboIndex(107, &i32); }, 1},
      {"index none", 107, [](TestDialog& d) { i32 = 9; d.BindComboIndex(107, &i32); }, -1},
      {"number 10", 108, [](TestDialog& d) { i32 = 10; d.BindComboNumber(108, &i32); }, 1},
      {"number 7", 108, [](TestDialog& d) { i32 = 7; d.BindComboNumber(108, &i32); }, -1},
      {"real 1.5", 111, [](TestDialog& d) { real = 1.5; d.BindComboReal(111, &real); }, 1},
      {"real 1.6", 111, [](TestDialog& d) { real = 1.6; d.BindComboReal(111, &real); }, -1},
      {"hex FF", 112, [](TestDialog& d) { u32 = 0xFF; d.BindComboHex(112, &u32); }, 2},
      {"hex 0 is zz", 112, [](TestDialog& d) { u32 = 0; d.BindComboHex(112, &u32); }, 3},
      {"exact", 113, [](TestDialog& d) { std::strcpy(text, "gamma"); d.BindComboExact(113, text, 20); }, 2},
      {"exact none", 113, [](TestDialog& d) { std::strcpy(text, "Gam"); d.BindComboExact(113, text, 20); }, -1},
      {"exact wide", 114, [](TestDialog& d) { std::memcpy(textW, u"BETA", 10); d.BindComboExactW(114, textW, 20); }, 1},
      {"index text", 117, [](TestDialog& d) { i32 = 2; d.BindComboIndexText(117, &i32, pairText, 20); }, 2},
  };
  // clang-format on
  for (const Case& c : cases) {
    TestDialog d;
    ASSERT_TRUE(d.Create());
    d.ControlAs<QComboBox>(c.id)->setCurrentIndex(0);
    c.bind(d);
    d.Exchange(0, 0);
    EXPECT_EQ(d.ControlAs<QComboBox>(c.id)->currentIndex(), c.selected) << c.name;
  }
  // Kind 8 leaves a value that no item offers as it is.
  TestDialog d;
  ASSERT_TRUE(d.Create());
  i32 = 7;
  d.BindComboNumber(108, &i32);
  d.Exchange(0, 0);
  EXPECT_EQ(i32, 7);
}

// The data search replaces a value the list does not offer by the first
// item's value; an empty list gives 0 and no selection.
TEST_F(RobotTest, DataSearch) {
  RecordCombo* records = dialog.Records();
  ASSERT_NE(records, nullptr);
  for (int id : {115, 116, 118, 119}) {
    if (id == 115) {
      SetItemData(id, {records->Hand(10), records->Hand(20), records->Hand(30)});
    } else {
      SetItemData(id, {10, 20, 30});
    }
  }
  int32_t ref = 25, data = 20, dataText = 30, dataTextW = 99;
  char text[4] = {};
  char16_t textW[20] = {};
  dialog.BindComboDataRef(115, &ref);
  dialog.BindComboData(116, &data);
  dialog.BindComboDataText(118, &dataText, text, 4);
  dialog.BindComboDataTextW(119, &dataTextW, textW, 20);
  dialog.Exchange(0, 0);
  EXPECT_EQ(Combo(115)->currentIndex(), 0);
  EXPECT_EQ(ref, 10);
  EXPECT_EQ(Combo(116)->currentIndex(), 1);
  EXPECT_EQ(data, 20);
  EXPECT_EQ(Combo(118)->currentIndex(), 2);
  EXPECT_EQ(Combo(119)->currentIndex(), 0);
  EXPECT_EQ(dataTextW, 10);
  EXPECT_EQ(QString::fromUtf16(textW), "ten");

  // An item whose data cannot be read ends the walk.
  SetItemData(116, {quintptr(-1), 20, 30});
  data = 30;
  dialog.Exchange(0, 116);
  EXPECT_EQ(data, 0);
  EXPECT_EQ(Combo(116)->currentIndex(), 0);

  Combo(116)->clear();
  data = 25;
  dialog.Exchange(0, 116);
  EXPECT_EQ(data, 0);
  EXPECT_EQ(Combo(116)->currentIndex(), -1);
}

// The record kind follows only addresses its combo box handed out as records:
// a combo box filled with value/text pairs, or an item pointing to a record of
// the caller's, reads as an item whose data cannot be read.
TEST_F(RobotTest, DataRefReadsOnlyHandedOutRecords) {
  ShowActive();
  SetItemData(116, {10, 20, 30});  // plain values, not addresses
  int32_t pairs = 20;
  dialog.BindComboDataRef(116, &pairs);
  dialog.Exchange(0, 116);
  EXPECT_EQ(Combo(116)->currentIndex(), 0);
  EXPECT_EQ(pairs, 0);
  QTest::keyClick(Combo(116), Qt::Key_Down);  // the user's pick stores its index
  EXPECT_EQ(Combo(116)->currentIndex(), 1);
  EXPECT_EQ(pairs, 1);

  RecordCombo* records = dialog.Records();
  ASSERT_NE(records, nullptr);
  int32_t callersRecord = 20;
  SetItemData(115, {reinterpret_cast<quintptr>(&callersRecord), records->Hand(30)});
  int32_t ref = 20;
  dialog.BindComboDataRef(115, &ref);
  dialog.Exchange(0, 115);
  EXPECT_EQ(Combo(115)->currentIndex(), 0);
  EXPECT_EQ(ref, 0);
}

// Check boxes, radio groups, pickers and the IP address control.
TEST_F(RobotTest, ButtonPickerAndAddressForms) {
  ButtonVars v;
  v.two = 1;
  v.three = 2;
  v.space = '1';
  v.word = 0x08;
  v.choice = 1;
  v.date = {17, 5, 1997};
  v.stamp = {2001, 2, 3, {}};
  v.sqlDate = {2024, 12, 31};
  v.address = 0xC0A80001;
  BindButtons(v);
  EXPECT_EQ(Check(130)->checkState(), Qt::Checked);
  EXPECT_EQ(Check(131)->checkState(), Qt::PartiallyChecked);
  EXPECT_TRUE(Check(132)->isChecked());
  EXPECT_FALSE(Check(133)->isChecked());
  EXPECT_TRUE(Check(134)->isChecked());
  EXPECT_FALSE(Radio(140)->isChecked());
  EXPECT_TRUE(Radio(141)->isChecked());
  EXPECT_FALSE(Radio(142)->isChecked());
  EXPECT_EQ(Picker(150)->date(), QDate(1997, 5, 17));
  EXPECT_EQ(Picker(151)->date(), QDate(2001, 2, 3));
  EXPECT_EQ(Picker(152)->date(), QDate(2024, 12, 31));
  EXPECT_EQ(dialog.ControlAs<IpAddressControl>(160)->Address(), 0xC0A80001u);

  // -1 leaves every button unchecked; no date leaves the picker as it was.
  v.choice = -1;
  v.date = {};
  dialog.Exchange(0, 0);
  EXPECT_FALSE(Radio(140)->isChecked() || Radio(141)->isChecked() || Radio(142)->isChecked());
  EXPECT_EQ(Picker(150)->date(), QDate(1997, 5, 17));
  EXPECT_EQ(+v.date.year, 0);  // the picker did not report the write back
}

// Exchange limited to one control writes only its bindings and still fires
// the hook with 0; a binding of control id 0 is never written.
TEST_F(RobotTest, ExchangeOneControlAndIdZero) {
  int32_t score1 = 3, score2 = 4, zero = 5;
  dialog.BindEditNumber(1095, &score1);
  dialog.BindEditNumber(1088, &score2);
  dialog.BindEditNumber(0, &zero);
  dialog.Exchange(0, 1095);
  EXPECT_EQ(Edit(1095)->text(), "3");
  EXPECT_EQ(Edit(1088)->text(), "");
  EXPECT_EQ(dialog.hooks, std::vector<int>{0});
  dialog.Exchange(0, 0);
  EXPECT_EQ(Edit(1088)->text(), "4");
  EXPECT_EQ(Edit(0)->text(), "");
}

// Locking makes edits read-only (still enabled) and disables the rest;
// enabling returns every control to its editable state.
TEST_F(RobotTest, LockThenEnable) {
  char text[10] = {};
  int32_t index = 0;
  uint8_t check = 0;
  DDX_Date date{};
  uint32_t address = 0;
  dialog.BindEditText(101, text, 10);
  dialog.BindComboIndex(107, &index);
  dialog.BindCheck(130, &check);
  dialog.BindPickerDate(150, &date);
  dialog.BindIpAddress(160, &address);
  dialog.SetReadOnly(1);
  EXPECT_TRUE(Edit(101)->isReadOnly());
  EXPECT_TRUE(Edit(101)->isEnabled());
  EXPECT_FALSE(Combo(107)->isEnabled());
  EXPECT_FALSE(Check(130)->isEnabled());
  EXPECT_FALSE(Picker(150)->isEnabled());
  EXPECT_TRUE(dialog.ControlAs<IpAddressControl>(160)->Field(0)->isReadOnly());
  EXPECT_FALSE(Edit(170)->isReadOnly());  // not bound, not touched
  dialog.SetReadOnly(0);
  EXPECT_FALSE(Edit(101)->isReadOnly());
  EXPECT_TRUE(Combo(107)->isEnabled());
  EXPECT_TRUE(Check(130)->isEnabled());
  EXPECT_TRUE(Picker(150)->isEnabled());
  EXPECT_FALSE(dialog.ControlAs<IpAddressControl>(160)->Field(0)->isReadOnly());
}

// --- Transfer from controls.

// The hour field: 23 is stored and reported with 1088; 30 keeps the previous
// value and is still reported; leaving with 30 shows the range message, puts
// the focus back and selects the text.
TEST_F(RobotTest, HourField) {
  ShowActive();
  int32_t hour = 5;
  dialog.BindEditNumber(1088, &hour, 0, 23, 0);
  dialog.Exchange(0, 0);
  dialog.hooks.clear();
  Type(1088, "23");
  EXPECT_EQ(hour, 23);
  ASSERT_FALSE(dialog.hooks.empty());
  EXPECT_EQ(dialog.hooks.back(), 1088);
  dialog.hooks.clear();
  Edit(1088)->setText(QStringLiteral("30"));
  EXPECT_EQ(hour, 23);
  EXPECT_EQ(dialog.hooks.back(), 1088);

  MessageBoxAnswerer answerer;
  QTest::keyClick(Edit(1088), Qt::Key_Tab);
  ASSERT_EQ(answerer.Texts().size(), 1u);
  EXPECT_EQ(answerer.Texts()[0], QStringLiteral("Vložte číslo mezi 0 a 23."));
  EXPECT_EQ(answerer.Boxes()[0].icon, QMessageBox::Warning);
  EXPECT_EQ(hour, 23);
  EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == Edit(1088); }));
  EXPECT_EQ(Edit(1088)->selectedText(), "30");
}

// Values typed into number, hex, real and date edits; `valid` says whether
// leaving the field passes without a message.
TEST_F(RobotTest, TypedValues) {
  ShowActive();
  struct Vars {
    int32_t i32 = -1;
    uint32_t u32 = 1;
    double real = -1;
    DDX_Date date{9, 9, 1999};
  };
  struct Case {
    const char* name;
    std::function<void(TestDialog&, Vars&)> bind;
    const char* typed;
    std::function<bool(const Vars&)> stored;
    const char* message;  // nullptr: leaving passes
  };
  // clang-format off
  const Case cases[] = {
      {"grouped digits", [](TestDialog& d, Vars& v) { d.BindEditNumber(1095, &v.i32); }, "1 000",
       [](const Vars& v) { return v.i32 == 1000; }, nullptr},
      {"letters", [](TestDialog& d, Vars& v) { d.BindEditNumber(1095, &v.i32); }, "abc",
       [](const Vars& v) { return v.i32 == 0; }, nullptr},
      {"negative", [](TestDialog& d, Vars& v) { d.BindEditNumber(1095, &v.i32); }, "-3",
       [](const Vars& v) { return v.i32 == -3; }, nullptr},
      {"partial above minimum", [](TestDialog& d, Vars& v) { d.BindEditNumber(1095, &v.i32, 10, 99, 0); }, "5",
       [](const Vars& v) { return v.i32 == 5; }, "Vložte číslo mezi 10 a 99."},
      {"real comma", [](TestDialog& d, Vars& v) { d.BindEditReal(1095, &v.real, nullptr, 0.5, 2, 0); }, "1,25",
       [](const Vars& v) { return v.real == 1.25; }, nullptr},
      {"real out of range", [](TestDialog& d, Vars& v) { d.BindEditReal(1095, &v.real, nullptr, 0.5, 2, 0); }, "3",
       [](const Vars& v) { return v.real == 3; }, "Vložte číslo mezi 0.5 a 2."},
      {"real zero allowed", [](TestDialog& d, Vars& v) { d.BindEditReal(1095, &v.real, nullptr, 0.5, 2, DdxOption::ZeroAllowed); }, "0",
       [](const Vars& v) { return v.real == 0; }, nullptr},
      {"real grouped never read", [](TestDialog& d, Vars& v) { v.real = 1234; d.BindEditReal(1095, &v.real, DdxOption::GroupedTwoDecimals); }, "77",
       [](const Vars& v) { return v.real == 1234; }, nullptr},
      {"hex lower case", [](TestDialog& d, Vars& v) { d.BindEditHex(1095, &v.u32, 16, 255, 0); }, "ff",
       [](const Vars& v) { return v.u32 == 255; }, nullptr},
      {"hex below range", [](TestDialog& d, Vars& v) { d.BindEditHex(1095, &v.u32, 16, 255, 0); }, "F",
       [](const Vars& v) { return v.u32 == 15; }, "Vložte číslo mezi 10 a FF."},
      {"hex negative range", [](TestDialog& d, Vars& v) { d.BindEditHex(1095, &v.u32, -16, 16, 0); }, "FFFFFFF0",
       [](const Vars& v) { return v.u32 == 0xFFFFFFF0u; }, nullptr},
      {"date", [](TestDialog& d, Vars& v) { d.BindEditDate(1095, &v.date); }, "17.5.1997",
       [](const Vars& v) { return v.date.day == 17 && v.date.month == 5 && v.date.year == 1997; }, nullptr},
      {"empty date", [](TestDialog& d, Vars& v) { d.BindEditDate(1095, &v.date); d.Exchange(0, 0); }, "",
       [](const Vars& v) { return v.date.day == 0 && v.date.month == 0 && v.date.year == 0; }, nullptr},
      {"31 February", [](TestDialog& d, Vars& v) { d.BindEditDate(1095, &v.date); }, "31.2.2000",
       [](const Vars& v) { return v.date.day == 31 && v.date.month == 2; }, nullptr},
  };
  // clang-format on
  const char* kDateMessage = "Vložte datum ve správném formátu (např. 17.5.1997)";
  const char* refusedDates[] = {"17.13.1997", "0.5.1997", "17.5.1799", "17.5", "273.5.1997"};
  std::vector<Case> all(std::begin(cases), std::end(cases));
  for (const char* typed : refusedDates)
    all.push_back({typed, [](TestDialog& d, Vars& v) { d.BindEditDate(1095, &v.date); }, typed,
                   // Never the refused date: the previous one, or the empty
                   // date a leading "0" stood for while typing.
                   [](const Vars& v) { return v.date.year == 1999 || v.date.year == 0; },
                   kDateMessage});

  for (const Case& c : all) {
    Vars v;
    TestDialog d;
    ASSERT_TRUE(d.Create());
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    c.bind(d, v);
    auto* edit = d.ControlAs<QLineEdit>(1095);
    edit->setFocus();
    edit->selectAll();
    if (*c.typed)
      QTest::keyClicks(edit, QString::fromLatin1(c.typed));
    else
      QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_TRUE(c.stored(v)) << c.name;
    MessageBoxAnswerer answerer;
    QTest::keyClick(edit, Qt::Key_Tab);
    if (c.message) {
      ASSERT_EQ(answerer.Texts().size(), 1u) << c.name;
      EXPECT_EQ(answerer.Texts()[0], QString::fromUtf8(c.message)) << c.name;
      EXPECT_TRUE(QTest::qWaitFor([edit] { return QApplication::focusWidget() == edit; }))
          << c.name;
      EXPECT_EQ(edit->selectedText(), edit->text()) << c.name;
      EXPECT_TRUE(c.stored(v)) << c.name << " (validation stores nothing)";
    } else {
      EXPECT_TRUE(answerer.Texts().empty()) << c.name;
    }
  }
}

// A combo edit number outside its range is clamped and the text replaced,
// without a message.
TEST_F(RobotTest, ComboEditNumberClamps) {
  int32_t value = 0;
  dialog.BindComboEditNumber(109, &value, 1, 10);
  QLineEdit* field = Combo(109)->lineEdit();
  field->setFocus();
  MessageBoxAnswerer answerer;
  QTest::keyClicks(field, "15");
  EXPECT_EQ(value, 10);
  EXPECT_EQ(field->text(), "10");
  QTest::keyClick(field, Qt::Key_Tab);
  EXPECT_TRUE(answerer.Texts().empty());
}

// Combo selections by the user are taken back for every selection kind.
TEST_F(RobotTest, ComboSelectionsTakenBack) {
  RecordCombo* records = dialog.Records();
  ASSERT_NE(records, nullptr);
  SetItemData(115, {records->Hand(100), records->Hand(200), records->Hand(300)});
  for (int id : {116, 118, 119}) SetItemData(id, {10, 20, 30});
  char text[10] = {};
  char16_t textW[10] = {};
  char exact[10] = {};
  char16_t exactW[10] = {};
  char indexText[3] = {};
  char dataText[10] = {};
  char16_t dataTextW[10] = {};
  int32_t index = 0, number = 0, editNumber = 0, dataRef = 0, data = 0, indexed = 0, dataT = 0,
          dataTW = 0;
  uint32_t editHex = 0, hex = 0;
  double real = 0;
  dialog.BindComboText(105, text, 10);
  dialog.BindComboTextW(106, textW, 10);
  dialog.BindComboIndex(107, &index);
  dialog.BindComboNumber(108, &number);
  dialog.BindComboEditNumber(109, &editNumber);
  dialog.BindComboEditHex(110, &editHex);
  dialog.BindComboReal(111, &real);
  dialog.BindComboHex(112, &hex);
  dialog.BindComboExact(113, exact, 10);
  dialog.BindComboExactW(114, exactW, 10);
  dialog.BindComboDataRef(115, &dataRef);
  dialog.BindComboData(116, &data);
  dialog.BindComboIndexText(117, &indexed, indexText, 3);
  dialog.BindComboDataText(118, &dataT, dataText, 10);
  dialog.BindComboDataTextW(119, &dataTW, dataTextW, 10);
  for (int id = 105; id <= 119; ++id) {
    Combo(id)->setCurrentIndex(0);
    dialog.hooks.clear();
    QTest::keyClick(Combo(id), Qt::Key_Down);  // the user picks the second item
    EXPECT_EQ(Combo(id)->currentIndex(), 1) << id;
    EXPECT_FALSE(dialog.hooks.empty()) << id;
    if (!dialog.hooks.empty()) {
      EXPECT_EQ(dialog.hooks.back(), id);
    }
  }
  EXPECT_STREQ(text, "Beta");
  EXPECT_EQ(QString::fromUtf16(textW), "Beta");
  EXPECT_EQ(index, 1);
  EXPECT_EQ(number, 10);
  EXPECT_EQ(editNumber, 5);
  EXPECT_EQ(editHex, 0xFFu);
  EXPECT_EQ(real, 1.5);
  EXPECT_EQ(hex, 0x1Fu);
  EXPECT_STREQ(exact, "Beta");
  EXPECT_EQ(QString::fromUtf16(exactW), "Beta");
  EXPECT_EQ(dataRef, 200);
  EXPECT_EQ(data, 20);
  EXPECT_EQ(indexed, 1);
  EXPECT_STREQ(indexText, "y");
  EXPECT_EQ(dataT, 20);
  EXPECT_STREQ(dataText, "twenty");
  EXPECT_EQ(dataTW, 20);
  EXPECT_EQ(QString::fromUtf16(dataTextW), "twenty");
}

// A combo item text too long for the buffer is not taken on selection.
TEST_F(RobotTest, ComboTextTooLongForBuffer) {
  char text[5] = "keep";
  dialog.BindComboText(105, text, 5);
  Combo(105)->setCurrentIndex(0);
  dialog.hooks.clear();
  QTest::keyClick(Combo(105), Qt::Key_Down);  // "Beta" is 4 characters: fits
  EXPECT_STREQ(text, "Beta");
  QTest::keyClick(Combo(105), Qt::Key_Down);  // "Gamma" is 5: does not fit
  EXPECT_STREQ(text, "Beta");
}

// Typing never writes past a text buffer's capacity, and the text is always
// terminated.
TEST_F(RobotTest, TypedTextStaysInsideCapacity) {
  struct {
    char text[6];
    char canary[4];
  } ansi = {{}, {'z', 'z', 'z', 'z'}};
  struct {
    char16_t text[4];
    char16_t canary[2];
  } wide = {{}, {u'z', u'z'}};
  dialog.BindEditText(101, ansi.text, 6);
  dialog.BindEditTextW(102, wide.text, 4);
  Edit(101)->setMaxLength(100);  // the control might hold more than the buffer
  Edit(102)->setMaxLength(100);
  Edit(101)->setText(QStringLiteral("abcdefghij"));
  Edit(102)->setText(QString::fromUtf16(u"\u0142\u0142\u0142\u0142\u0142"));
  EXPECT_STREQ(ansi.text, "abcde");
  EXPECT_EQ(std::memcmp(ansi.canary, "zzzz", 4), 0);
  EXPECT_EQ(QString::fromUtf16(wide.text), QString::fromUtf16(u"\u0142\u0142\u0142"));
  EXPECT_EQ(wide.canary[0], u'z');
  // 16-bit characters outside Windows-1250 reach a 16-bit buffer unchanged.
  Edit(102)->setText(QString::fromUtf16(u"\u4E2D"));
  EXPECT_EQ(wide.text[0], u'\u4E2D');
}

// Check boxes, radio buttons, pickers and the address control follow clicks.
TEST_F(RobotTest, ButtonsPickersAddressTakenBack) {
  ShowActive();
  ButtonVars v;
  v.word = 0x0F;
  std::memset(v.stamp.time, 0x55, sizeof v.stamp.time);
  BindButtons(v);

  const auto click = [](QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
  };
  click(Check(131));
  EXPECT_EQ(v.three, 1);
  click(Check(131));
  EXPECT_EQ(v.three, 2);
  click(Check(132));
  EXPECT_EQ(v.space, '1');
  click(Check(133));
  EXPECT_EQ(v.digit, '1');
  click(Check(134));
  EXPECT_EQ(v.word, 0x07u);
  click(Check(134));
  EXPECT_EQ(v.word, 0x0Fu);
  dialog.hooks.clear();
  click(Radio(142));
  EXPECT_EQ(v.choice, 2);
  EXPECT_EQ(dialog.hooks, std::vector<int>{142});
  click(Radio(141));
  EXPECT_EQ(v.choice, 1);

  for (int id : {150, 151, 152}) {
    Picker(id)->setDate(QDate(2020, 6, 10));
    Picker(id)->setFocus();
    Picker(id)->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(Picker(id), Qt::Key_Up);
  }
  EXPECT_EQ(+v.date.day, 11);
  EXPECT_EQ(+v.date.month, 6);
  EXPECT_EQ(+v.date.year, 2020);
  EXPECT_EQ(+v.stamp.year, 2020);
  EXPECT_EQ(+v.stamp.day, 11);
  EXPECT_EQ(+v.stamp.time[0], 0);
  EXPECT_EQ(+v.stamp.time[9], 0);
  EXPECT_EQ(+v.sqlDate.month, 6);
  EXPECT_EQ(+v.sqlDate.day, 11);

  auto* ip = dialog.ControlAs<IpAddressControl>(160);
  const char* parts[] = {"10", "1", "2", "3"};
  for (int i = 0; i < 4; ++i) {
    ip->Field(i)->clear();
    QTest::keyClicks(ip->Field(i), parts[i]);
  }
  EXPECT_EQ(v.address, 0x0A010203u);
}

// With no button checked, the group reads back as -1.
TEST_F(RobotTest, RadioGroupNoneReadsMinusOne) {
  int8_t choice = 1;
  dialog.BindRadioGroup(140, &choice);
  dialog.Exchange(0, 0);
  EXPECT_TRUE(Radio(141)->isChecked());
  choice = -1;
  dialog.Exchange(0, 0);
  choice = 2;
  dialog.Exchange(1, 0);
  EXPECT_EQ(choice, -1);
}

// Notifications without a binding, or with codes the robot does not take,
// change nothing and fire no hook.
TEST_F(RobotTest, IgnoredNotifications) {
  int32_t score = 4;
  dialog.BindEditNumber(1095, &score);
  Edit(1095)->setText(QStringLiteral("9"));
  score = 4;
  dialog.hooks.clear();
  EXPECT_EQ(dialog.HandleCommand(1088, EN_CHANGE, Edit(1088)), 0);
  EXPECT_EQ(dialog.HandleCommand(1095, 0x0100 /* EN_SETFOCUS */, Edit(1095)), 0);
  EXPECT_EQ(dialog.HandleCommand(1095, CBN_SELCHANGE, Edit(1095)), 0);
  EXPECT_EQ(score, 4);
  EXPECT_TRUE(dialog.hooks.empty());
  EXPECT_EQ(dialog.HandleCommand(1095, EN_CHANGE, Edit(1095)), 0);
  EXPECT_EQ(score, 9);
  EXPECT_EQ(dialog.hooks, std::vector<int>{1095});
}

// Changes with notify off are taken back but fire nothing.
TEST_F(RobotTest, NotifyOffTakesBackSilently) {
  int32_t score = 0;
  dialog.BindEditNumber(1095, &score);
  EXPECT_EQ(dialog.SetNotify(0), 1);
  Edit(1095)->setText(QStringLiteral("12"));
  EXPECT_EQ(score, 12);
  EXPECT_TRUE(dialog.hooks.empty());
  EXPECT_EQ(dialog.SetNotify(1), 0);
}

// The hook does not fire inside itself, and an Exchange inside the hook skips
// the control whose change is being reported.
TEST_F(RobotTest, HookDoesNotFireInsideItself) {
  int32_t a = 0, b = 0;
  dialog.BindEditNumber(1095, &a);
  dialog.BindEditNumber(1088, &b);
  dialog.onHook = [&](int id) {
    EXPECT_TRUE(DdxRobotTestApi::InHook(dialog));
    EXPECT_EQ(DdxRobotTestApi::HookId(dialog), id);
    if (id == 1095) {
      b = a * 2;
      a = 777;  // must not be written over the user's typing
      dialog.Exchange(0, 0);
    }
  };
  Edit(1095)->setText(QStringLiteral("21"));
  EXPECT_EQ(dialog.hooks, std::vector<int>{1095});
  EXPECT_EQ(Edit(1088)->text(), "42");
  EXPECT_EQ(Edit(1095)->text(), "21");
  EXPECT_FALSE(DdxRobotTestApi::InHook(dialog));
  EXPECT_EQ(DdxRobotTestApi::HookId(dialog), 0);
}

// Exchange with validation reads every binding and refuses bad values with
// their messages; it fires no hook.
TEST_F(RobotTest, ExchangeWithValidation) {
  int32_t hour = 1;
  DDX_Date date{1, 1, 2000};
  char name[10] = {};
  dialog.BindEditNumber(1088, &hour, 0, 23, 0);
  dialog.BindEditDate(123, &date);
  dialog.BindEditText(101, name, 10);
  dialog.SetNotify(0);
  Edit(1088)->setText(QStringLiteral("30"));
  Edit(123)->setText(QStringLiteral("1.13.2000"));
  Edit(101)->setText(QStringLiteral("team"));
  dialog.SetNotify(1);
  std::memset(name, 0, sizeof name);
  MessageBoxAnswerer answerer;
  dialog.Exchange(1, 0);
  ASSERT_EQ(answerer.Texts().size(), 2u);
  EXPECT_EQ(answerer.Texts()[0], QStringLiteral("Vložte číslo mezi 0 a 23."));
  EXPECT_EQ(answerer.Texts()[1],
            QStringLiteral("Vložte datum ve správném formátu (např. 17.5.1997)"));
  EXPECT_EQ(hour, 1);
  EXPECT_EQ(+date.month, 1);
  EXPECT_STREQ(name, "team");
  EXPECT_TRUE(dialog.hooks.empty());
}

// Enter-key entries: replaced per control, at most twenty.
TEST_F(RobotTest, EnterKeyTable) {
  QWidget target;
  dialog.AddEnterKey(Edit(101), 5000, &target);
  dialog.AddEnterKey(Edit(101), 5001, &target);
  EXPECT_EQ(dialog.EnterKeyCount(), 1);
  std::vector<std::unique_ptr<QWidget>> others;
  for (int i = 0; i < 25; ++i) {
    others.push_back(std::make_unique<QWidget>());
    dialog.AddEnterKey(others.back().get(), 5002, &target);
  }
  EXPECT_EQ(dialog.EnterKeyCount(), 20);
  EXPECT_TRUE(dialog.FindEnterKey(others[18].get()));
  EXPECT_FALSE(dialog.FindEnterKey(others[19].get()));
  EXPECT_FALSE(dialog.FindEnterKey(Edit(102)));
}

// A robot whose dialog has gone writes nothing and fires nothing.
TEST(RobotStandalone, ExchangeWithoutDialog) {
  struct Hooked : DDX_Robot {
    int calls = 0;
    void OnDataChanged(int) override { ++calls; }
  } robot;
  int32_t score = 0;
  robot.BindEditNumber(1095, &score);
  robot.Exchange(0, 0);
  robot.Exchange(1, 0);
  EXPECT_EQ(robot.calls, 0);
  {
    TestDialog d;
    ASSERT_TRUE(d.Create());
    robot.SetDialog(&d);
    robot.Exchange(0, 0);
    EXPECT_EQ(d.ControlAs<QLineEdit>(1095)->text(), "0");
    EXPECT_EQ(robot.calls, 1);
  }
  robot.Exchange(0, 0);
  EXPECT_EQ(robot.calls, 1);
}

}  // namespace
