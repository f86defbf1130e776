/*
 * Tests DialogWindow against fixed templates. RecordingDialog overrides the routing points and
 * logs every command, notification, private message and timer tick. Each test drives real widgets
 * with QTest keys and clicks, then counts the logged (id, code) pairs. The fixture builds the
 * shared dialog in SetUp, so every TEST_F starts with its controls created; tests that need focus
 * or keys first show and activate it. The standalone TESTs build their own dialogs for what the
 * shared template lacks: disabled and hidden bits, a default push button, modal runs and a child
 * page inside a host.
 */
#include "platform/ui/dialog_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/ui/controls.h"
#include "platform/ui/notify_codes.h"
#include "platform/ui/window_message.h"
#include "tests/support/gui_input.h"

namespace {

using namespace ControlStyle;

// One control of every kind, with radio groups split by group bits and a
// group box that comes after the controls it frames.
const ControlTemplate kControls[] = {
    {ControlKind::PushButton, 1001, "Start", 10, 10, 40, 15, kTabStop | kGroup},
    {ControlKind::Edit, 1010, "", 10, 30, 50, 14, kTabStop | kBorder | kAutoHScroll | kGroup},
    {ControlKind::RichEdit, 1011, "", 70, 30, 60, 28, kTabStop},
    {ControlKind::Static, -1, "Label", 10, 50, 40, 8, 0},
    {ControlKind::Static, 1012, "Centred", 10, 60, 40, 8, kCenter},
    {ControlKind::IconStatic, 1013, nullptr, 140, 10, 20, 20, kNotify, 777},
    {ControlKind::CheckBox, 1020, "Two", 10, 80, 40, 10, kTabStop | kGroup},
    {ControlKind::Check3State, 1021, "Three", 60, 80, 40, 10, kTabStop},
    {ControlKind::RadioButton, 1030, "A", 10, 95, 30, 10, kGroup | kTabStop},
    {ControlKind::RadioButton, 1031, "B", 40, 95, 30, 10, 0},
    {ControlKind::RadioButton, 1032, "C", 70, 95, 30, 10, 0},
    {ControlKind::RadioButton, 1033, "D", 100, 95, 30, 10, kGroup | kTabStop},
    {ControlKind::RadioButton, 1034, "E", 130, 95, 30, 10, 0},
    {ControlKind::GroupBox, 0, "Frame", 5, 70, 160, 40, 0},
    {ControlKind::ComboBox, 1040, "b\na\nc", 170, 10, 60, 80, kDropDownList | kTabStop | kGroup},
    {ControlKind::ComboBox, 1041, "z\ny\nX", 170, 30, 60, 80, kDropDown | kSort | kTabStop},
    {ControlKind::DateTimePicker, 1050, "", 170, 50, 60, 14, kTabStop},
    {ControlKind::IpAddress, 1060, "", 170, 70, 80, 14, kTabStop},
    {ControlKind::Edit, 1070, "", 170, 90, 40, 14, kTabStop | kDigitsOnly | kBorder},
    {ControlKind::Edit, 1071, "", 170, 110, 40, 14, kBorder},  // no tab stop
    {ControlKind::PushButton, IDOK, "OK", 240, 10, 40, 14, kTabStop | kGroup},
    {ControlKind::PushButton, IDCANCEL, "Cancel", 240, 30, 40, 14, kTabStop},
};
// "Zkouška" in Windows-1250.
const DialogTemplate kTemplate{100, "Zkou\x9Aka", "MS Shell Dlg",        8,
                               290, 140,          DialogStyle::kSysMenu, kControls};

// A default push button (1100) and no OK button, so Enter has a default button to press; the key,
// modal and page-host tests use it.
const ControlTemplate kDefaultControls[] = {
    {ControlKind::Edit, 1, "", 10, 10, 50, 14, kTabStop | kBorder},
    {ControlKind::DefPushButton, 1100, "Go", 10, 30, 40, 14, kTabStop},
    {ControlKind::PushButton, IDCANCEL, "Cancel", 60, 30, 40, 14, kTabStop},
};
const DialogTemplate kDefaultTemplate{101, "Default", "MS Shell Dlg",        8,
                                      120, 60,        DialogStyle::kSysMenu, kDefaultControls};

const ControlTemplate kPageControls[] = {
    {ControlKind::Edit, 1200, "", 10, 10, 50, 14, kTabStop | kBorder},
};
// The kChild style makes this a page: created with a parent, it is not a window of its own, so the
// keys it does not use go on to its host.
const DialogTemplate kPageTemplate{102, "", "MS Shell Dlg",      8,
                                   80,  40, DialogStyle::kChild, kPageControls};

// One logged call; route tells whether it came through OnCommand or OnNotify, and control is
// nullptr for IDOK and IDCANCEL raised by the keys or the close box.
struct Event {
  enum Route { Command, Notify } route;
  int id;
  int code;
  QWidget* control;
};

// A dialog that records what reaches its routing points.
class RecordingDialog : public DialogWindow {
 public:
  // kTemplate is the default so that the fixture's plain member builds the shared dialog.
  explicit RecordingDialog(const DialogTemplate& t = kTemplate, QWidget* parent = nullptr)
      : DialogWindow(t, parent) {}

  // Calls in arrival order; tests clear it before an action and then count.
  std::vector<Event> events;
  // Timer ids in the order OnTimer received them.
  std::vector<int> timerTicks;
  // (message, wParam, lParam) of each OnWndMsg call, posted and sent alike.
  std::vector<std::tuple<uint32_t, quintptr, qintptr>> messages;
  bool endOnCancel = false;  // whether IDCANCEL reaches the base (which ends the dialog)
  // When set, it replaces the base OnInitDialog, and its return value decides the initial focus;
  // the modal test uses it to end the dialog before the loop runs.
  std::function<bool()> onInit;

  // Matches id and code but not route, so notifications from the date picker count too.
  int Count(int id, int code) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const Event& e) {
      return e.id == id && e.code == code;
    }));
  }
  using DialogWindow::OnCommand;

 protected:
  bool OnInitDialog() override { return onInit ? onInit() : DialogWindow::OnInitDialog(); }
  // Logs first, then swallows IDCANCEL unless endOnCancel is set: the base never sees it, so the
  // dialog stays open. Every other command reaches the base, so IDOK ends the dialog.
  bool OnCommand(int id, int code, QWidget* control) override {
    events.push_back({Event::Command, id, code, control});
    if (id == IDCANCEL && !endOnCancel) return true;
    return DialogWindow::OnCommand(id, code, control);
  }
  // Logs and claims the notification without calling the base.
  bool OnNotify(int id, int code, QWidget* control) override {
    events.push_back({Event::Notify, id, code, control});
    return true;
  }
  // Answers wParam + lParam, so a send of 40 and 2 returns 42; tests use this to tell sent results
  // from the default.
  bool OnWndMsg(uint32_t message, quintptr wParam, qintptr lParam, qintptr* result) override {
    messages.emplace_back(message, wParam, lParam);
    *result = static_cast<qintptr>(wParam) + lParam;
    return true;
  }
  void OnTimer(int id) override { timerTicks.push_back(id); }
};

// gtest constructs a new fixture for each TEST_F, so every test gets a fresh dialog.
class DialogWindowTest : public testing::Test {
 protected:
  // A failing Create aborts the test before any lookup can hit a missing control.
  void SetUp() override { ASSERT_TRUE(dialog.Create()); }

  // The :: prefix reaches the free helper from gui_input.h, which this member's name would
  // otherwise hide.
  void ShowActive() { ASSERT_TRUE(::ShowActive(&dialog)); }

  // The control of the dialog that holds the widget (a field of a compound
  // control belongs to the control).
  int FocusedId() const {
    // Walks up from the focus widget to the first ancestor the dialog knows. For example, the line
    // edit inside combo 1041 yields 1041. The result is 0 when no control holds the focus.
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget())
      if (dialog.ControlInfo(w) != nullptr) return dialog.ControlId(w);
    return 0;
  }

  template <typename T>
  T* Get(int id) {
    // ControlAs gives nullptr both for a missing id and for the wrong class; EXPECT only records
    // the failure, so the caller may still receive nullptr.
    T* control = dialog.ControlAs<T>(id);
    EXPECT_NE(control, nullptr) << id;
    return control;
  }

  RecordingDialog dialog;
};

// Every kind becomes the expected widget class, at its place in window order.
TEST_F(DialogWindowTest, CreatesEveryKindInWindowOrder) {
  const std::vector<QWidget*>& order = dialog.WindowOrder();
  // The count covers every entry, including the anonymous static (-1) and the group box (id 0).
  ASSERT_EQ(order.size(), std::size(kControls));
  for (std::size_t i = 0; i < order.size(); ++i) {
    const ControlTemplate& entry = kControls[i];
    QWidget* control = order[i];
    // ControlInfo must return the address of the template entry itself, not an equal copy.
    EXPECT_EQ(dialog.ControlInfo(control), &entry);
    EXPECT_EQ(dialog.ControlId(control), entry.id);
    EXPECT_EQ(control->parentWidget(), &dialog);
    EXPECT_EQ(dialog.NextSibling(control), i + 1 < order.size() ? order[i + 1] : nullptr);
    // Checked with inherits, so program classes derived from a Qt widget pass, and DefPushButton
    // counts as a QPushButton.
    const char* expected = nullptr;
    switch (entry.kind) {
      case ControlKind::PushButton:
      case ControlKind::DefPushButton:
        expected = "QPushButton";
        break;
      case ControlKind::Edit:
        expected = "EditControl";
        break;
      case ControlKind::RichEdit:
        expected = "RichEditControl";
        break;
      case ControlKind::Static:
      case ControlKind::IconStatic:
        expected = "StaticControl";
        break;
      case ControlKind::GroupBox:
        expected = "QGroupBox";
        break;
      case ControlKind::CheckBox:
      case ControlKind::Check3State:
        expected = "QCheckBox";
        break;
      case ControlKind::RadioButton:
        expected = "QRadioButton";
        break;
      case ControlKind::ComboBox:
        expected = "QComboBox";
        break;
      case ControlKind::DateTimePicker:
        expected = "QDateEdit";
        break;
      case ControlKind::IpAddress:
        expected = "IpAddressControl";
        break;
    }
    EXPECT_TRUE(control->inherits(expected))
        << "entry " << i << " is " << control->metaObject()->className();
    EXPECT_EQ(dialog.IsRadioButton(control), entry.kind == ControlKind::RadioButton) << i;
  }
  // 1001 is the first entry; lookups return the first control in window order with that id.
  EXPECT_EQ(dialog.Control(1001), order[0]);
  EXPECT_EQ(dialog.Control(9999), nullptr);
  // The dialog itself is not one of its controls, so its id reads 0.
  EXPECT_EQ(dialog.ControlId(&dialog), 0);
  // The title is turned into a QString from the template's narrow string, so the comparison is
  // with the decoded text.
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Zkouška"));
}

// Group boxes lie beneath the controls they frame, so the controls take the
// clicks.
TEST_F(DialogWindowTest, GroupBoxLiesBeneath) {
  for (QWidget* control : dialog.WindowOrder()) {
    if (qobject_cast<QGroupBox*>(control)) continue;
    // childAt gives the topmost child. The group box frames the check boxes and radio buttons but
    // comes after them in the template, so it must be stacked below them even though it is created
    // later.
    QWidget* hit = dialog.childAt(control->geometry().center());
    // The hit may be a child of the control, such as the line edit inside an editable combo.
    EXPECT_TRUE(hit == control || control->isAncestorOf(hit))
        << dialog.ControlId(control) << " is covered by "
        << (hit ? hit->metaObject()->className() : "nothing");
  }
}

// Positions and sizes come from dialog units: a quarter of the average
// character width and an eighth of the character height of the dialog font.
TEST_F(DialogWindowTest, DialogUnitsFollowTheDialogFont) {
  // Only the family and the point size are asserted: the application font's family at the
  // template's 8 points.
  QFont font = QApplication::font();
  font.setPointSize(8);
  EXPECT_EQ(dialog.DialogFont().family(), font.family());
  EXPECT_EQ(dialog.DialogFont().pointSize(), 8);
  const QFontMetrics metrics(font);
  // The average width is the advance of the 52 letters divided by 52 and rounded; for example, 312
  // pixels give 6.
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  const int avgWidth = qRound(letters / 52.0);
  const int height = metrics.height();
  // 4 horizontal units make one average width and 8 vertical units make one character height.
  EXPECT_EQ(dialog.DialogUnitsToPixels(QRect(0, 0, 4, 8)), QRect(0, 0, avgWidth, height));
  EXPECT_EQ(dialog.DialogUnitsToPixels(QRect(40, 80, 400, 800)),
            QRect(10 * avgWidth, 10 * height, 100 * avgWidth, 100 * height));
  // Rounds after multiplying; for example, 290 units at a width of 6 give 290 * 6 / 4 = 435.
  const auto px = [&](int units, int base, int per) { return qRound(double(units) * base / per); };
  EXPECT_EQ(dialog.size(), QSize(px(290, avgWidth, 4), px(140, height, 8)));
  for (std::size_t i = 0; i < std::size(kControls); ++i) {
    const ControlTemplate& e = kControls[i];
    const QRect geometry = dialog.WindowOrder()[i]->geometry();
    EXPECT_EQ(geometry.x(), px(e.x, avgWidth, 4)) << i;
    EXPECT_EQ(geometry.y(), px(e.y, height, 8)) << i;
    EXPECT_EQ(geometry.width(), px(e.cx, avgWidth, 4)) << i;
    // Combo boxes are left out of the height check, so their cy of 80 units need not become the
    // closed widget's height.
    if (e.kind != ControlKind::ComboBox) {
      EXPECT_EQ(geometry.height(), px(e.cy, height, 8)) << i;
    }
  }
  // Negative: the character height in pixels of the dialog font.
  EXPECT_EQ(dialog.DialogFontHeight(), -QFontInfo(font).pixelSize());
  EXPECT_LT(dialog.DialogFontHeight(), 0);
}

// Disabled and hidden bits, from the template or added later; anonymous
// controls report too.
TEST(DialogWindowStyles, DisabledAndHiddenBits) {
  // A disabled edit, a hidden button that has a tab stop, a plain edit and an anonymous check box.
  const ControlTemplate controls[] = {
      {ControlKind::Edit, 10, "", 0, 0, 20, 10, kDisabled | kTabStop},
      {ControlKind::PushButton, 11, "x", 0, 20, 20, 10, kHidden | kTabStop},
      {ControlKind::Edit, 12, "", 0, 40, 20, 10, kTabStop},
      {ControlKind::CheckBox, -1, "anonymous", 0, 50, 40, 10, 0},
  };
  const DialogTemplate t{1, "", "", 8, 50, 60, 0, controls};
  RecordingDialog dialog(t);
  ASSERT_TRUE(dialog.Create());
  ASSERT_TRUE(ShowActive(&dialog));
  // kDisabled and kHidden take effect at creation, and the hidden button is skipped as a focus
  // target although it has kTabStop.
  EXPECT_FALSE(dialog.Control(10)->isEnabled());
  EXPECT_FALSE(dialog.Control(11)->isVisible());
  // The first tab stop that can take the focus gets it.
  EXPECT_EQ(QApplication::focusWidget(), dialog.Control(12));
  // AddControlStyle ORs the bits into the template's, and the edit obeys them at once: typing "a1"
  // keeps only the digit.
  dialog.AddControlStyle(dialog.Control(12), kDigitsOnly | kUpperCase);
  EXPECT_EQ(dialog.ControlStyleBits(dialog.Control(12)), kTabStop | kDigitsOnly | kUpperCase);
  QTest::keyClicks(dialog.Control(12), "a1");
  EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.Control(12))->text(), QStringLiteral("1"));
  // Controls the program never addresses still report.
  QTest::mouseClick(dialog.Control(-1), Qt::LeftButton, {}, QPoint(5, 5));
  // The anonymous check box reports with its template id, -1.
  EXPECT_EQ(dialog.Count(-1, BN_CLICKED), 1);
}

// Statics, combo items and picker format come from the template.
TEST_F(DialogWindowTest, ControlContentFromTemplate) {
  EXPECT_EQ(Get<QLabel>(1012)->text(), QStringLiteral("Centred"));
  // kCenter becomes horizontal centring of the label.
  EXPECT_TRUE(Get<QLabel>(1012)->alignment() & Qt::AlignHCenter);
  // The icon static has no text, only its trailing template field, and must still show a pixmap.
  EXPECT_FALSE(Get<QLabel>(1013)->pixmap().isNull());
  // Id 0 belongs only to the group box, so this lookup finds it.
  EXPECT_EQ(qobject_cast<QGroupBox*>(dialog.Control(0))->title(), QStringLiteral("Frame"));
  QComboBox* list = Get<QComboBox>(1040);
  EXPECT_FALSE(list->isEditable());
  // The items come from the template text split at newlines and keep their order without kSort;
  // nothing is selected (-1).
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->itemText(0), "b");
  EXPECT_EQ(list->itemText(2), "c");
  EXPECT_EQ(list->currentIndex(), -1);
  QComboBox* sorted = Get<QComboBox>(1041);
  // kDropDown makes the combo editable and kDropDownList does not; kSort orders "z", "y", "X" as
  // X, y, z.
  EXPECT_TRUE(sorted->isEditable());
  ASSERT_EQ(sorted->count(), 3);
  EXPECT_EQ(sorted->itemText(0), "X");
  EXPECT_EQ(sorted->itemText(1), "y");
  EXPECT_EQ(sorted->itemText(2), "z");
  // The editable combo's line edit is an EditControl, so edit behaviour applies inside the combo.
  EXPECT_TRUE(qobject_cast<EditControl*>(sorted->lineEdit()));
  QDateEdit* picker = Get<QDateEdit>(1050);
  // The picker's format is fixed, whatever the locale.
  EXPECT_EQ(picker->displayFormat(), QStringLiteral("dd.MM.yyyy"));
  EXPECT_TRUE(picker->calendarPopup());
  EXPECT_TRUE(Get<QCheckBox>(1021)->isTristate());
  EXPECT_FALSE(Get<QCheckBox>(1020)->isTristate());
}

// Tab walks the tab-stop controls in template order and wraps around.
TEST_F(DialogWindowTest, TabOrderFollowsTemplateOrder) {
  ShowActive();
  EXPECT_EQ(FocusedId(), 1001);  // the first tab stop gets the focus at start
  // Only kTabStop entries appear: radio buttons 1031, 1032 and 1034, edit 1071, the statics and
  // the group box are skipped. After IDCANCEL the walk wraps to 1001.
  const std::vector<int> expected = {1010, 1011, 1020, 1021, 1030, 1033,     1040,
                                     1041, 1050, 1060, 1070, IDOK, IDCANCEL, 1001};
  std::vector<int> visited;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The key goes to whichever widget holds the focus now, since each Tab moves it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited.push_back(FocusedId());
  }
  EXPECT_EQ(visited, expected);
}

// Clicking a radio button unchecks the others of its group only.
TEST_F(DialogWindowTest, RadioGroupsFollowGroupBits) {
  ShowActive();
  // Group bits on 1030 and 1033 split these into 1030-1032 and 1033-1034, so a click changes only
  // its own group.
  const int ids[] = {1030, 1031, 1032, 1033, 1034};
  const auto state = [&] {
    std::vector<bool> s;
    for (int id : ids) s.push_back(Get<QRadioButton>(id)->isChecked());
    return s;
  };
  const struct {
    int click;
    std::vector<bool> after;
  } steps[] = {
      {1031, {false, true, false, false, false}},
      {1034, {false, true, false, false, true}},
      {1030, {true, false, false, false, true}},
      {1030, {true, false, false, false, true}},  // a checked button stays checked
      {1033, {true, false, false, true, false}},
  };
  for (const auto& step : steps) {
    QTest::mouseClick(Get<QRadioButton>(step.click), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(state(), step.after) << step.click;
    // GE because events are not cleared between steps: clicking 1030 twice leaves 2, and a click
    // on a checked button still reports.
    EXPECT_GE(dialog.Count(step.click, BN_CLICKED), 1) << step.click;
  }
  // The program checks without a notification and without unchecking others.
  dialog.events.clear();
  Get<QRadioButton>(1031)->setChecked(true);
  // 1030 stays checked next to 1031: group exclusivity is applied only on user clicks and arrows,
  // not on setChecked.
  EXPECT_TRUE(Get<QRadioButton>(1030)->isChecked());
  EXPECT_TRUE(dialog.events.empty());
}

// Arrow keys walk the radio buttons of one group, wrapping, and check them.
TEST_F(DialogWindowTest, ArrowKeysWalkRadioGroup) {
  ShowActive();
  QRadioButton* first = Get<QRadioButton>(1030);
  // 1030 is the first group's tab stop, where keyboard entry into the group lands.
  first->setFocus();
  const struct {
    Qt::Key key;
    int focused;
  } steps[] = {
      {Qt::Key_Down, 1031},
      {Qt::Key_Right, 1032},
      {Qt::Key_Down, 1030},
      {Qt::Key_Up, 1032},
  };
  for (const auto& step : steps) {
    dialog.events.clear();
    QTest::keyClick(QApplication::focusWidget(), step.key);
    EXPECT_EQ(FocusedId(), step.focused);
    EXPECT_TRUE(Get<QRadioButton>(step.focused)->isChecked());
    // Each move reports exactly one BN_CLICKED, with the id of the button it lands on.
    EXPECT_EQ(dialog.Count(step.focused, BN_CLICKED), 1);
  }
  // After the walk only 1032 is checked in the first group, and the second group is untouched.
  EXPECT_FALSE(Get<QRadioButton>(1030)->isChecked());
  EXPECT_FALSE(Get<QRadioButton>(1033)->isChecked());
}

// A bit added later moves the group boundary.
TEST_F(DialogWindowTest, AddedGroupBitSplitsGroup) {
  // The added bit starts a new group at 1032, so 1031 stays checked when 1032 is clicked.
  dialog.AddControlStyle(Get<QRadioButton>(1032), kGroup);
  EXPECT_TRUE(dialog.ControlStyleBits(Get<QRadioButton>(1032)) & kGroup);
  Get<QRadioButton>(1031)->setChecked(true);
  QTest::mouseClick(Get<QRadioButton>(1032), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(Get<QRadioButton>(1031)->isChecked());
  EXPECT_TRUE(Get<QRadioButton>(1032)->isChecked());
}

// Edits report every text change, the program's too; buttons and combos only
// what the user does.
TEST_F(DialogWindowTest, NotificationsByOrigin) {
  ShowActive();
  const struct {
    const char* what;
    std::function<void()> act;
    int id;
    int code;
    int expectedCount;
  } cases[] = {
      {"program sets edit text", [&] { Get<QLineEdit>(1010)->setText("ab"); }, 1010, EN_CHANGE, 1},
      {"user types into edit",
       [&] {
         Get<QLineEdit>(1010)->setFocus();
         QTest::keyClicks(Get<QLineEdit>(1010), "xyz");
       },
       1010, EN_CHANGE, 3},
      {"program checks box", [&] { Get<QCheckBox>(1020)->setChecked(true); }, 1020, BN_CLICKED, 0},
      {"user clicks box",
       [&] { QTest::mouseClick(Get<QCheckBox>(1020), Qt::LeftButton, {}, QPoint(5, 5)); }, 1020,
       BN_CLICKED, 1},
      {"user clicks button", [&] { QTest::mouseClick(Get<QPushButton>(1001), Qt::LeftButton); },
       1001, BN_CLICKED, 1},
      {"program clicks nothing", [&] { Get<QPushButton>(1001)->setDown(true); }, 1001, BN_CLICKED,
       0},
      {"program selects", [&] { Get<QComboBox>(1040)->setCurrentIndex(1); }, 1040, CBN_SELCHANGE,
       0},
      {"arrow key on closed list",
       [&] {
         Get<QComboBox>(1040)->setFocus();
         // Down on the closed list selects the next item as the user would, which reports
         // CBN_SELCHANGE.
         QTest::keyClick(Get<QComboBox>(1040), Qt::Key_Down);
       },
       1040, CBN_SELCHANGE, 1},
      {"program sets combo edit text", [&] { Get<QComboBox>(1041)->setEditText("q"); }, 1041,
       CBN_EDITCHANGE, 0},
      {"user types into combo edit",
       [&] {
         Get<QComboBox>(1041)->setFocus();
         QTest::keyClicks(Get<QComboBox>(1041)->lineEdit(), "ab");
       },
       1041, CBN_EDITCHANGE, 2},
      {"program sets rich text unnotified", [&] { Get<RichEditControl>(1011)->setPlainText("r"); },
       1011, EN_CHANGE, 0},
      {"program sets rich text notified",
       [&] {
         // The rich edit reports program changes only after SetChangeNotify(true); the case before
         // shows it silent without it.
         Get<RichEditControl>(1011)->SetChangeNotify(true);
         Get<RichEditControl>(1011)->setPlainText("s");
       },
       1011, EN_CHANGE, 1},
      {"notify static clicked", [&] { QTest::mouseClick(Get<QLabel>(1013), Qt::LeftButton); }, 1013,
       BN_CLICKED, 1},
      {"plain static clicked", [&] { QTest::mouseClick(Get<QLabel>(1012), Qt::LeftButton); }, 1012,
       BN_CLICKED, 0},
      {"program sets address", [&] { Get<IpAddressControl>(1060)->SetAddress(0x01020304); }, 1060,
       EN_CHANGE, 1},
  };
  // The cases share one dialog in order: the arrow case starts from the item chosen by "program
  // selects", and the rich edit's notify flag stays on afterwards.
  for (const auto& c : cases) {
    dialog.events.clear();
    c.act();
    EXPECT_EQ(dialog.Count(c.id, c.code), c.expectedCount) << c.what;
  }
}

// The date picker reports user changes through OnNotify, not program ones.
TEST_F(DialogWindowTest, DatePickerNotifiesUserChangesOnly) {
  ShowActive();
  QDateEdit* picker = Get<QDateEdit>(1050);
  picker->setDate(QDate(2024, 3, 15));
  // A program-set date reports nothing.
  EXPECT_TRUE(dialog.events.empty());
  picker->setFocus();
  // With the day section current, Up adds one day.
  picker->setCurrentSection(QDateTimeEdit::DaySection);
  QTest::keyClick(picker, Qt::Key_Up);
  EXPECT_EQ(picker->date(), QDate(2024, 3, 16));
  // Exactly one event, and it arrives through OnNotify, not OnCommand.
  ASSERT_EQ(dialog.events.size(), 1u);
  EXPECT_EQ(dialog.events[0].route, Event::Notify);
  EXPECT_EQ(dialog.events[0].id, 1050);
  EXPECT_EQ(dialog.events[0].code, DTN_DATETIMECHANGE);
}

// A date chosen in the calendar pop-up is the user's change too.
TEST_F(DialogWindowTest, DatePickerCalendarChoiceNotifies) {
  ShowActive();
  QDateEdit* picker = Get<QDateEdit>(1050);
  picker->setDate(QDate(2024, 3, 15));
  picker->setFocus();
  // F4 opens the calendar pop-up, which appears through the event loop, so the next check waits up
  // to 5 seconds for it.
  QTest::keyClick(picker, Qt::Key_F4);
  QCalendarWidget* calendar = picker->calendarWidget();
  ASSERT_NE(calendar, nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(calendar->window()->isVisible(), 5000);
  dialog.events.clear();
  calendar->setSelectedDate(QDate(2024, 3, 20));  // as a click on a day does
  // Return in the calendar accepts the selected day and closes the pop-up.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(picker->date(), QDate(2024, 3, 20));
  // GE because the choice may report more than once.
  EXPECT_GE(dialog.Count(1050, DTN_DATETIMECHANGE), 1);
}

// Leaving an edit reports EN_KILLFOCUS with its id.
TEST_F(DialogWindowTest, LeavingEditReportsKillFocus) {
  ShowActive();
  Get<QLineEdit>(1010)->setFocus();
  ASSERT_EQ(FocusedId(), 1010);
  dialog.events.clear();
  // Tab moves from 1010 to the next tab stop, 1011, and the edit being left reports EN_KILLFOCUS;
  // the rich edit then does the same.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(dialog.Count(1010, EN_KILLFOCUS), 1);
  EXPECT_EQ(FocusedId(), 1011);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(dialog.Count(1011, EN_KILLFOCUS), 1);
}

// Enter without a default button is IDOK, which the base turns into EndDialog.
TEST_F(DialogWindowTest, EnterWithoutDefaultButtonIsOk) {
  ShowActive();
  Get<QLineEdit>(1010)->setFocus();
  dialog.events.clear();
  // Without a default button, Return becomes IDOK with no control. The recorder passes it to the
  // base, whose OnOK ends the dialog with result IDOK.
  QTest::keyClick(Get<QLineEdit>(1010), Qt::Key_Return);
  // GE because more events may follow the command.
  ASSERT_GE(dialog.events.size(), 1u);
  EXPECT_EQ(dialog.events[0].id, IDOK);
  EXPECT_EQ(dialog.events[0].code, BN_CLICKED);
  EXPECT_EQ(dialog.events[0].control, nullptr);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), IDOK);
}

// Enter on a focused push button presses that button, not IDOK.
TEST_F(DialogWindowTest, EnterOnFocusedButtonPressesIt) {
  ShowActive();
  Get<QPushButton>(1001)->setFocus();
  // Return on a focused push button clicks that button, and no IDOK is raised.
  QTest::keyClick(Get<QPushButton>(1001), Qt::Key_Return);
  EXPECT_EQ(dialog.Count(1001, BN_CLICKED), 1);
  EXPECT_EQ(dialog.Count(IDOK, BN_CLICKED), 0);
  EXPECT_TRUE(dialog.isVisible());
}

// Esc and the close box are IDCANCEL; the dialog stays open unless the
// handler ends it.
TEST_F(DialogWindowTest, EscapeAndCloseBoxAreCancel) {
  ShowActive();
  Get<QLineEdit>(1010)->setFocus();
  // Esc becomes IDCANCEL, which the recorder swallows, so the dialog stays shown.
  QTest::keyClick(Get<QLineEdit>(1010), Qt::Key_Escape);
  ASSERT_EQ(dialog.Count(IDCANCEL, BN_CLICKED), 1);
  EXPECT_TRUE(dialog.isVisible());
  // The close box raises a second IDCANCEL, and close() returns false because the command did not
  // end the dialog.
  EXPECT_FALSE(dialog.close());
  EXPECT_EQ(dialog.Count(IDCANCEL, BN_CLICKED), 2);
  EXPECT_TRUE(dialog.isVisible());

  // Now IDCANCEL reaches the base, whose OnCancel ends the dialog, so the close succeeds with
  // result IDCANCEL.
  dialog.endOnCancel = true;
  EXPECT_TRUE(dialog.close());
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), IDCANCEL);
}

// Buttons with ids 1 and 2 give those commands with themselves as control.
TEST_F(DialogWindowTest, OkAndCancelButtons) {
  ShowActive();
  QTest::mouseClick(Get<QPushButton>(IDCANCEL), Qt::LeftButton);
  ASSERT_EQ(dialog.events.size(), 1u);
  // A click on the Cancel button passes the button as control, unlike Esc, which passes nullptr.
  EXPECT_EQ(dialog.events[0].control, Get<QPushButton>(IDCANCEL));
  EXPECT_TRUE(dialog.isVisible());
  // The OK button's click reaches the base and ends the dialog.
  QTest::mouseClick(Get<QPushButton>(IDOK), Qt::LeftButton);
  EXPECT_EQ(dialog.events.back().id, IDOK);
  EXPECT_FALSE(dialog.isVisible());
}

// A posted message arrives from the event loop; a sent one at once, with
// the handler's result.
TEST_F(DialogWindowTest, PostedAndSentMessages) {
  // A posted message waits for the event loop; a sent one is handled at once and returns 40 + 2.
  PostWindowMessage(&dialog, WM_USER + 2101, 7, -3);
  EXPECT_TRUE(dialog.messages.empty());
  EXPECT_EQ(SendWindowMessage(&dialog, WM_USER + 2100, 40, 2), 42);
  ASSERT_EQ(dialog.messages.size(), 1u);
  EXPECT_EQ(std::get<0>(dialog.messages[0]), WM_USER + 2100);
  // Delivers the events posted to the dialog, which brings the earlier post.
  QCoreApplication::sendPostedEvents(&dialog);
  ASSERT_EQ(dialog.messages.size(), 2u);
  EXPECT_EQ(dialog.messages[1],
            std::make_tuple(uint32_t(WM_USER + 2101), quintptr(7), qintptr(-3)));
  // Other widgets ignore them.
  QWidget plain;
  // A widget that is not a DialogWindow has no OnWndMsg, and the send returns 0.
  EXPECT_EQ(SendWindowMessage(&plain, WM_USER, 1, 1), 0);
}

// Timers tick by id until killed.
TEST_F(DialogWindowTest, WindowTimers) {
  dialog.SetTimer(1, 10);
  dialog.SetTimer(2, 10);
  EXPECT_TRUE(dialog.IsTimerActive(1));
  // Waits until timer 2 has ticked at least twice, so both timers have surely run.
  QTRY_VERIFY_WITH_TIMEOUT(std::count(dialog.timerTicks.begin(), dialog.timerTicks.end(), 2) >= 2,
                           5000);
  dialog.KillTimer(1);
  EXPECT_FALSE(dialog.IsTimerActive(1));
  EXPECT_TRUE(dialog.IsTimerActive(2));
  dialog.timerTicks.clear();
  // Three fresh ticks after the kill, and none may be from timer 1.
  QTRY_VERIFY_WITH_TIMEOUT(dialog.timerTicks.size() >= 3, 5000);
  EXPECT_EQ(std::count(dialog.timerTicks.begin(), dialog.timerTicks.end(), 1), 0);
  // An id never set reads as inactive.
  EXPECT_FALSE(dialog.IsTimerActive(99));
}

// Lookups by id of a missing control abort loudly.
TEST_F(DialogWindowTest, RequireControlAbortsOnMissingId) {
  EXPECT_EQ(dialog.RequireControl(1010), dialog.Control(1010));
  // EXPECT_DEATH runs the call in a child process; the abort message must contain the id.
  EXPECT_DEATH(dialog.RequireControl(4242), "4242");
}

// Create runs once.
TEST_F(DialogWindowTest, CreateRunsOnce) {
  EXPECT_TRUE(dialog.IsCreated());
  // The second Create returns false and builds nothing, as the unchanged control count shows.
  EXPECT_FALSE(dialog.Create());
  EXPECT_EQ(dialog.WindowOrder().size(), std::size(kControls));
}

// Enter presses the default button; a focused push button presses itself.
TEST(DialogWindowKeys, EnterPressesDefaultButton) {
  RecordingDialog dialog(kDefaultTemplate);
  ASSERT_TRUE(dialog.Create());
  ASSERT_TRUE(ShowActive(&dialog));
  QLineEdit* edit = dialog.ControlAs<QLineEdit>(1);
  edit->setFocus();
  // The keypad Enter works like Return: it presses the default button, passing the button itself
  // as control.
  QTest::keyClick(edit, Qt::Key_Enter);
  ASSERT_EQ(dialog.Count(1100, BN_CLICKED), 1);
  EXPECT_EQ(dialog.events.back().control, dialog.Control(1100));
  EXPECT_TRUE(dialog.isVisible());
  dialog.Control(IDCANCEL)->setFocus();
  dialog.events.clear();
  // Return on the focused Cancel button presses Cancel instead of the default button; the recorder
  // swallows IDCANCEL, so the dialog stays open.
  QTest::keyClick(dialog.Control(IDCANCEL), Qt::Key_Return);
  EXPECT_EQ(dialog.Count(IDCANCEL, BN_CLICKED), 1);
  EXPECT_EQ(dialog.Count(1100, BN_CLICKED), 0);
  // A disabled default button is not pressed by Enter, nor is IDOK sent.
  dialog.Control(1100)->setEnabled(false);
  edit->setFocus();
  dialog.events.clear();
  // The default button is disabled, so Return presses nothing and raises no IDOK either.
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(dialog.Count(1100, BN_CLICKED), 0);
  EXPECT_EQ(dialog.Count(IDOK, BN_CLICKED), 0);
}

// DoModal returns what EndDialog was given, also from OnInitDialog.
TEST(DialogWindowModal, DoModalReturnsEndDialogResult) {
  RecordingDialog dialog(kDefaultTemplate);
  // A zero-delay shot fires inside the modal loop, so EndDialog runs while DoModal is waiting, and
  // 77 comes back.
  QTimer::singleShot(0, &dialog, [&] { dialog.EndDialog(77); });
  EXPECT_EQ(dialog.DoModal(), 77);
  EXPECT_FALSE(dialog.isVisible());

  RecordingDialog early(kDefaultTemplate);
  // The dialog ends during OnInitDialog, before the modal loop starts; DoModal must still return
  // IDOK instead of waiting.
  early.onInit = [&] {
    early.EndDialog(IDOK);
    return true;
  };
  EXPECT_EQ(early.DoModal(), IDOK);
}

// Esc through a modal run ends it with IDCANCEL when the handler passes it on.
TEST(DialogWindowModal, EscapeEndsModalRun) {
  RecordingDialog dialog(kDefaultTemplate);
  dialog.endOnCancel = true;
  QTimer::singleShot(0, &dialog, [&] {
    // The key goes to the focused widget, or to the dialog when nothing holds the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog,
                    Qt::Key_Escape);
  });
  // Exactly one IDCANCEL is raised, and passing it to the base ends the run with that result.
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.Count(IDCANCEL, BN_CLICKED), 1);
}

// A page is a frameless child: Enter and Esc go on to the window around it.
TEST(DialogWindowPage, ChildPageLeavesKeysToItsWindow) {
  RecordingDialog host(kDefaultTemplate);
  ASSERT_TRUE(host.Create());
  RecordingDialog page(kPageTemplate, &host);
  ASSERT_TRUE(page.Create());
  // The kChild page is a child widget of the host, not a window of its own.
  EXPECT_FALSE(page.isWindow());
  ASSERT_TRUE(ShowActive(&host));
  QWidget* edit = page.Control(1200);
  edit->setFocus();
  // Esc in the page's edit becomes IDCANCEL in the host, not in the page.
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(page.Count(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(host.Count(IDCANCEL, BN_CLICKED), 1);
}

}  // namespace
