#include "platform/ui/controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "platform/ui/control_notifier.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/notify_codes.h"
#include "tests/support/gui_input.h"

namespace {

// Types into whichever widget has the focus at each key, as a user does.
void TypeIntoFocus(const char* keys) {
  for (const char* k = keys; *k; ++k) QTest::keyClick(QApplication::focusWidget(), *k);
}

// What an 8-bit edit keeps of what the user types, by style.
TEST(EditControl, FiltersTypedInput) {
  const struct {
    const char* what;
    bool ansi;
    bool digits;
    bool upper;
    int limit;
    QString typed;
    QString kept;
  } cases[] = {
      {"code page letters", true, false, false, 0, QStringLiteral("čř€ß"), QStringLiteral("čř€ß")},
      {"letters the code page lacks", true, false, false, 0, QStringLiteral("añ漢b"),
       QStringLiteral("ab")},
      {"16-bit edit takes all", false, false, false, 0, QStringLiteral("añ漢"),
       QStringLiteral("añ漢")},
      {"limit of 5 bytes", true, false, false, 5, QStringLiteral("abcdefgh"),
       QStringLiteral("abcde")},
      {"limit counts one per letter", true, false, false, 3, QStringLiteral("čřžš"),
       QStringLiteral("čřž")},
      {"digits only", true, true, false, 0, QStringLiteral("1a2-3 "), QStringLiteral("123")},
      {"upper case", true, false, true, 0, QStringLiteral("abčx1"), QStringLiteral("ABČX1")},
      {"upper case and digits", true, true, true, 0, QStringLiteral("a1b2"), QStringLiteral("12")},
  };
  for (const auto& c : cases) {
    EditControl edit;
    edit.SetAnsi(c.ansi);
    edit.SetDigitsOnly(c.digits);
    edit.SetUpperCase(c.upper);
    edit.SetLimitText(c.limit);
    TypeText(&edit, c.typed);
    EXPECT_EQ(edit.text(), c.kept) << c.what;
  }
}

// Text the program sets that the filter would refuse never locks the user
// out of editing it.
TEST(EditControl, ProgramTextStaysEditable) {
  EditControl edit;
  edit.SetDigitsOnly(true);
  edit.setText(QStringLiteral("-5"));
  EXPECT_EQ(edit.text(), QStringLiteral("-5"));
  edit.setCursorPosition(2);
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.text(), QStringLiteral("-"));
  TypeText(&edit, QStringLiteral("7"));
  EXPECT_EQ(edit.text(), QStringLiteral("-7"));
  TypeText(&edit, QStringLiteral("x"));  // refused right after program text, too
  EXPECT_EQ(edit.text(), QStringLiteral("-7"));
  edit.setCursorPosition(1);
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.text(), QStringLiteral("7"));
  TypeText(&edit, QStringLiteral("x"));
  EXPECT_EQ(edit.text(), QStringLiteral("7"));

  EditControl ansi;
  ansi.setText(QStringLiteral("ñ"));  // from a 16-bit source: shown as it is
  EXPECT_EQ(ansi.text(), QStringLiteral("ñ"));
  ansi.end(false);
  TypeText(&ansi, QStringLiteral("漢a"));
  EXPECT_EQ(ansi.text(), QStringLiteral("ña"));
}

// An upper-case edit shows the program's text in capitals too.
TEST(EditControl, UpperCaseAppliesToProgramText) {
  EditControl edit;
  edit.SetUpperCase(true);
  edit.setText(QStringLiteral("abč"));
  EXPECT_EQ(edit.text(), QStringLiteral("ABČ"));
}

// Pasting goes through the same filter as typing.
TEST(EditControl, PasteIsFiltered) {
  EditControl edit;
  edit.SetDigitsOnly(true);
  QApplication::clipboard()->setText(QStringLiteral("12a"));
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), QString());
  QApplication::clipboard()->setText(QStringLiteral("123"));
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), QStringLiteral("123"));
}

// Limit 0 means the platform's default maximum.
TEST(EditControl, LimitZeroIsDefault) {
  EditControl edit;
  edit.SetLimitText(5);
  EXPECT_EQ(edit.LimitText(), 5);
  edit.SetLimitText(0);
  EXPECT_EQ(edit.LimitText(), 32767);
  TypeText(&edit, QStringLiteral("abcdefgh"));
  EXPECT_EQ(edit.text(), QStringLiteral("abcdefgh"));
}

// The limit holds what the user types, never the program's text: a longer
// text the program sets is shown whole, and the user may shorten it but not
// lengthen it; of a paste, what fits is kept.
TEST(EditControl, LimitAppliesToUserInputOnly) {
  EditControl edit;
  edit.SetLimitText(2);
  edit.setText(QStringLiteral("150"));
  EXPECT_EQ(edit.text(), QStringLiteral("150"));
  edit.end(false);
  TypeText(&edit, QStringLiteral("7"));
  EXPECT_EQ(edit.text(), QStringLiteral("150"));
  edit.setSelection(1, 1);
  TypeText(&edit, QStringLiteral("9"));  // a replacement keeps the length
  EXPECT_EQ(edit.text(), QStringLiteral("190"));
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.text(), QStringLiteral("10"));
  TypeText(&edit, QStringLiteral("7"));  // now the limit holds
  EXPECT_EQ(edit.text(), QStringLiteral("10"));

  edit.SetLimitText(5);
  edit.setText(QStringLiteral("ab"));
  edit.end(false);
  QApplication::clipboard()->setText(QStringLiteral("12345678"));
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), QStringLiteral("ab123"));
  EXPECT_EQ(edit.cursorPosition(), 5);
}

// A combo box's edit field is an edit control: its limit, set through
// SetEditLimit as for any single-line edit, holds the user only.
TEST(EditControl, ComboFieldLimitAppliesToUserInputOnly) {
  const ControlTemplate entry{ControlKind::ComboBox, 1, "", 0, 0, 40, 40, ControlStyle::kDropDown};
  QComboBox combo;
  SetUpComboFromTemplate(&combo, entry);
  SetEditLimit(combo.lineEdit(), 2);
  combo.setEditText(QStringLiteral("150"));
  EXPECT_EQ(combo.currentText(), QStringLiteral("150"));
  combo.lineEdit()->end(false);
  TypeText(combo.lineEdit(), QStringLiteral("7"));
  EXPECT_EQ(combo.currentText(), QStringLiteral("150"));
  // A plain line edit can only cut; the default comes back with 0.
  QLineEdit plain;
  SetEditLimit(&plain, 3);
  EXPECT_EQ(plain.maxLength(), 3);
  SetEditLimit(&plain, 0);
  EXPECT_EQ(plain.maxLength(), 32767);
}

// Text the program sets into a single-line field is shown from its start,
// however long it is, in an edit and in a combo box's edit field; what the
// user types goes on at the cursor.
TEST(EditControl, ProgramTextShowsFromItsStart) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new EditControl(&window);
  auto* combo = new QComboBox(&window);
  SetUpComboFromTemplate(combo,
                         {ControlKind::ComboBox, 1, "", 0, 0, 40, 40, ControlStyle::kDropDown});
  for (QWidget* field : {static_cast<QWidget*>(edit), static_cast<QWidget*>(combo)}) {
    field->setFixedWidth(60);
    layout->addWidget(field);
  }
  ASSERT_TRUE(ShowActive(&window));
  const QString name = QStringLiteral("Sportovní klub Slavoj Vyšehrad, dorost do devatenácti let");
  for (QLineEdit* field : {static_cast<QLineEdit*>(edit), combo->lineEdit()}) {
    field->setText(name);
    field->repaint();  // the line edit scrolls to its cursor when it paints
    EXPECT_EQ(field->text(), name);
    EXPECT_EQ(field->cursorPosition(), 0);
    EXPECT_LT(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), field->width() / 4);
    TypeText(field, QStringLiteral("X"));
    EXPECT_EQ(field->text(), QStringLiteral("X") + name);
  }
}

// The edit a text binding works on: an edit itself, or a combo box's edit
// field, which a 16-bit binding opens to every character as it does an edit.
TEST(EditControl, EditFieldOfControls) {
  EditControl edit;
  QComboBox dropDown;
  SetUpComboFromTemplate(&dropDown,
                         {ControlKind::ComboBox, 1, "", 0, 0, 40, 40, ControlStyle::kDropDown});
  QComboBox list;
  SetUpComboFromTemplate(&list,
                         {ControlKind::ComboBox, 2, "", 0, 0, 40, 40, ControlStyle::kDropDownList});
  QLabel label;
  EXPECT_EQ(EditFieldOf(&edit), &edit);
  EXPECT_EQ(EditFieldOf(&dropDown), dropDown.lineEdit());
  EXPECT_EQ(EditFieldOf(&list), nullptr);
  EXPECT_EQ(EditFieldOf(&label), nullptr);
  EXPECT_EQ(EditFieldOf(nullptr), nullptr);

  TypeText(dropDown.lineEdit(), QStringLiteral("a漢"));
  EXPECT_EQ(dropDown.currentText(), QStringLiteral("a"));
  EditFieldOf(&dropDown)->SetAnsi(false);
  TypeText(dropDown.lineEdit(), QStringLiteral("漢"));
  EXPECT_EQ(dropDown.currentText(), QStringLiteral("a漢"));
}

// A rich edit drops what goes beyond its limit and reports changes only
// while change notifications are on.
TEST(RichEditControl, LimitAndChangeNotify) {
  struct PastableRichEdit : RichEditControl {
    using RichEditControl::insertFromMimeData;
  } edit;
  QSignalSpy changed(&edit, &RichEditControl::changed);
  edit.SetLimitText(4);
  edit.setPlainText(QStringLiteral("abcdef"));  // the program is not limited
  EXPECT_EQ(edit.toPlainText(), QStringLiteral("abcdef"));
  EXPECT_EQ(changed.count(), 0);
  edit.SetChangeNotify(true);
  edit.setPlainText(QStringLiteral("xy"));
  EXPECT_EQ(changed.count(), 1);
  edit.moveCursor(QTextCursor::End);
  TypeText(&edit, QStringLiteral("123"));
  EXPECT_EQ(edit.toPlainText(), QStringLiteral("xy12"));
  EXPECT_EQ(changed.count(), 3);
  edit.setPlainText(QStringLiteral("a"));
  edit.moveCursor(QTextCursor::End);
  QMimeData pasted;
  pasted.setText(QStringLiteral("bcdef"));
  edit.insertFromMimeData(&pasted);
  EXPECT_EQ(edit.toPlainText(), QStringLiteral("abcd"));
}

// An 8-bit rich edit refuses what the code page lacks; a 16-bit one takes it.
TEST(RichEditControl, AnsiFilter) {
  RichEditControl edit;
  TypeText(&edit, QStringLiteral("č漢ř"));
  EXPECT_EQ(edit.toPlainText(), QStringLiteral("čř"));
  edit.SetAnsi(false);
  TypeText(&edit, QStringLiteral("漢"));
  EXPECT_EQ(edit.toPlainText(), QStringLiteral("čř漢"));
}

class IpAddressControlTest : public testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    ip = new IpAddressControl(&window);
    other = new QLineEdit(&window);
    layout->addWidget(ip);
    layout->addWidget(other);
    ASSERT_TRUE(ShowActive(&window));
  }
  QWidget window;
  IpAddressControl* ip = nullptr;
  QLineEdit* other = nullptr;
};

// The address round-trips with the first field in the most significant byte.
TEST_F(IpAddressControlTest, AddressRoundTrip) {
  QSignalSpy changed(ip, &IpAddressControl::changed);
  EXPECT_TRUE(ip->IsBlank());
  ip->SetAddress(0xC0A80001u);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(ip->Address(), 0xC0A80001u);
  EXPECT_EQ(ip->Field(0)->text(), QStringLiteral("192"));
  EXPECT_EQ(ip->Field(3)->text(), QStringLiteral("1"));
  EXPECT_FALSE(ip->IsBlank());
  ip->ClearAddress();
  EXPECT_TRUE(ip->IsBlank());
  EXPECT_EQ(ip->Address(), 0u);
  ip->SetAddress(0xFFFFFFFFu);
  EXPECT_EQ(ip->Address(), 0xFFFFFFFFu);
}

// Typing moves across the fields without a focus-lost report; leaving the
// control reports once.
TEST_F(IpAddressControlTest, TypingWalksFieldsAndLeavingReports) {
  QSignalSpy lost(ip, &IpAddressControl::focusLost);
  ip->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), ip->Field(0));
  // Three digits move on by themselves, '.' after fewer digits does too.
  TypeIntoFocus("192");
  EXPECT_EQ(QApplication::focusWidget(), ip->Field(1));
  TypeIntoFocus("168");
  EXPECT_EQ(QApplication::focusWidget(), ip->Field(2));
  TypeIntoFocus(".");  // an empty field keeps the focus
  EXPECT_EQ(QApplication::focusWidget(), ip->Field(2));
  TypeIntoFocus("0.");
  EXPECT_EQ(QApplication::focusWidget(), ip->Field(3));
  TypeIntoFocus("1");
  EXPECT_EQ(ip->Address(), 0xC0A80001u);
  EXPECT_EQ(lost.count(), 0);
  // Too large a field is held at 255.
  ip->Field(2)->setFocus();
  ip->Field(2)->selectAll();
  QTest::keyClicks(ip->Field(2), "300");
  EXPECT_EQ(ip->Field(2)->text(), QStringLiteral("255"));
  EXPECT_EQ(lost.count(), 0);
  other->setFocus();
  EXPECT_EQ(lost.count(), 1);
}

// Item data is one pointer-sized value per item; exact search ignores case
// but not the rest of the text.
TEST(ComboHelpers, ItemDataAndExactSearch) {
  QComboBox combo;
  combo.addItems({QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Beta two")});
  EXPECT_EQ(ComboItemData(&combo, 1), 0u);
  SetComboItemData(&combo, 1, ~quintptr(0));
  SetComboItemData(&combo, 2, 42);
  EXPECT_EQ(ComboItemData(&combo, 1), ~quintptr(0));
  EXPECT_EQ(ComboItemData(&combo, 2), 42u);
  EXPECT_EQ(ComboItemData(&combo, 9), 0u);
  EXPECT_EQ(FindComboStringExact(&combo, QStringLiteral("BETA")), 1);
  EXPECT_EQ(FindComboStringExact(&combo, QStringLiteral("Beta tw")), -1);
  EXPECT_EQ(FindComboStringExact(&combo, QStringLiteral("alpha")), 0);
  EXPECT_EQ(FindComboStringExact(&combo, QString()), -1);
}

// Icons come from ":/icons/<id>"; a missing one is null.
TEST(Icons, LoadByNumber) {
  EXPECT_FALSE(LoadIconResource(777).isNull());
  EXPECT_TRUE(LoadIconResource(778).isNull());
  QLabel label;
  SetStaticIcon(&label, LoadIconResource(777), 24);
  EXPECT_EQ(label.pixmap().deviceIndependentSize().toSize(), QSize(24, 24));
  SetStaticIcon(&label, QIcon(), 24);
  EXPECT_TRUE(label.pixmap().isNull());
}

// Radio buttons of a group are exclusive without a dialog: a user's check
// unchecks the others of the group, a check the program makes does not, and a
// button of another group is left alone.
TEST(RadioButtonGroup, UserChecksAreExclusiveWithinTheGroup) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  RadioButtonGroup group;
  std::vector<RadioButtonControl*> buttons;
  for (int i = 0; i < 4; ++i) {
    buttons.push_back(new RadioButtonControl(&window));
    layout->addWidget(buttons.back());
    if (i < 3) group.AddButton(buttons.back());
  }
  ASSERT_TRUE(ShowActive(&window));
  const auto state = [&] {
    std::vector<bool> s;
    for (RadioButtonControl* b : buttons) s.push_back(b->isChecked());
    return s;
  };
  const struct {
    int click;
    std::vector<bool> after;
  } steps[] = {
      {0, {true, false, false, false}},
      {3, {true, false, false, true}},
      {2, {false, false, true, true}},
      {2, {false, false, true, true}},  // a checked button stays checked
  };
  for (const auto& step : steps) {
    QTest::mouseClick(buttons[step.click], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(state(), step.after) << step.click;
  }
  buttons[1]->setChecked(true);
  EXPECT_EQ(state(), (std::vector<bool>{false, true, true, true}));
  buttons[0]->click();  // as the keyboard's Space does
  EXPECT_EQ(state(), (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(buttons[0]->Group(), &group);
  EXPECT_EQ(buttons[3]->Group(), nullptr);
}

// The walk through a group wraps around and skips buttons that cannot take
// the focus; buttons and groups may go in either order.
TEST(RadioButtonGroup, NeighboursAndLifetimes) {
  QWidget window;
  auto group = std::make_unique<RadioButtonGroup>();
  std::vector<RadioButtonControl*> buttons;
  for (int i = 0; i < 4; ++i) {
    buttons.push_back(new RadioButtonControl(&window));
    group->AddButton(buttons.back());
  }
  buttons[1]->setEnabled(false);
  EXPECT_EQ(group->Neighbour(buttons[0], true), buttons[2]);
  EXPECT_EQ(group->Neighbour(buttons[0], false), buttons[3]);
  EXPECT_EQ(group->Neighbour(buttons[3], true), buttons[0]);
  delete buttons[3];
  EXPECT_EQ(group->Buttons().size(), 3u);
  EXPECT_EQ(group->Neighbour(buttons[0], false), buttons[2]);
  RadioButtonGroup other;
  other.AddButton(buttons[2]);  // a button belongs to one group
  EXPECT_EQ(group->Buttons().size(), 2u);
  EXPECT_EQ(group->Neighbour(buttons[0], true), nullptr);
  group.reset();
  EXPECT_EQ(buttons[0]->Group(), nullptr);
  EXPECT_EQ(buttons[2]->Group(), &other);
}

// Every control the builder makes reports through one notifier, in a dialog
// or not; a group box, which only frames others, reports nothing.
TEST(ControlNotifier, EveryBuiltControlReportsThroughOne) {
  using namespace ControlStyle;
  QWidget window;
  const auto make = [&](ControlKind kind, uint32_t style, const char* text = "a\nb") {
    return CreateTemplateControl({kind, 1, text, 0, 0, 40, 12, style}, &window);
  };
  EXPECT_EQ(ControlNotifier::Of(make(ControlKind::GroupBox, 0)), nullptr);
  for (ControlKind kind :
       {ControlKind::PushButton, ControlKind::DefPushButton, ControlKind::Edit,
        ControlKind::RichEdit, ControlKind::Static, ControlKind::IconStatic, ControlKind::CheckBox,
        ControlKind::Check3State, ControlKind::RadioButton, ControlKind::ComboBox,
        ControlKind::DateTimePicker, ControlKind::IpAddress})
    EXPECT_NE(ControlNotifier::Of(make(kind, kDropDown)), nullptr) << static_cast<int>(kind);

  const struct {
    const char* what;
    QWidget* control;
    std::function<void(QWidget*)> act;
    std::vector<int> codes;
  } cases[] = {
      {"program sets edit text",
       make(ControlKind::Edit, 0),
       [](QWidget* w) { static_cast<QLineEdit*>(w)->setText("x"); },
       {EN_CHANGE}},
      {"user clicks button",
       make(ControlKind::PushButton, 0),
       [](QWidget* w) { static_cast<QPushButton*>(w)->click(); },
       {BN_CLICKED}},
      {"program checks box",
       make(ControlKind::CheckBox, 0),
       [](QWidget* w) { static_cast<QCheckBox*>(w)->setChecked(true); },
       {}},
      {"user types into combo field",
       make(ControlKind::ComboBox, kDropDown),
       [](QWidget* w) { TypeText(static_cast<QComboBox*>(w)->lineEdit(), "q"); },
       {CBN_EDITCHANGE}},
      {"notify static clicked",
       make(ControlKind::Static, kNotify),
       [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); },
       {BN_CLICKED}},
      {"plain static clicked",
       make(ControlKind::Static, 0),
       [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); },
       {}},
      {"program sets address",
       make(ControlKind::IpAddress, 0),
       [](QWidget* w) { static_cast<IpAddressControl*>(w)->SetAddress(1); },
       {EN_CHANGE}},
  };
  for (const auto& c : cases) {
    QSignalSpy spy(ControlNotifier::Of(c.control), &ControlNotifier::notified);
    c.act(c.control);
    std::vector<int> codes;
    for (const QList<QVariant>& signal : spy) codes.push_back(signal.at(0).toInt());
    EXPECT_EQ(codes, c.codes) << c.what;
  }
}

// A three-state box cycles unchecked, checked, indeterminate.
TEST(CheckBoxControl, ThreeStateCycle) {
  CheckBoxControl box;
  box.setTristate(true);
  std::vector<Qt::CheckState> seen;
  for (int i = 0; i < 3; ++i) {
    box.click();
    seen.push_back(box.checkState());
  }
  EXPECT_EQ(seen, (std::vector<Qt::CheckState>{Qt::Checked, Qt::PartiallyChecked, Qt::Unchecked}));
}

}  // namespace
