#include "controls/combo_boxes.h"
#include "controls/combo_boxes_test_api.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <functional>

#include <gtest/gtest.h>

#include "ddx/my_dialog.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_template.h"

namespace {

constexpr uint32_t kRedIcon = 901;        // a solid red test icon
constexpr uint32_t kMissingIcon = 64999;  // names no icon resource
const QColor kUntouched(255, 0, 255);     // what an image holds before a draw

// Draws one item of a combo box into an image first filled with kUntouched.
QImage DrawInto(OwnerDrawComboBox& combo, int itemId, quintptr data, uint32_t state,
                uint32_t action, QSize size = QSize(160, 40)) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(kUntouched);
  QPainter painter(&image);
  painter.setFont(combo.font());
  painter.setPen(combo.palette().color(QPalette::Text));
  painter.setBackground(combo.palette().brush(QPalette::Base));
  DrawItemStruct item;
  item.painter = &painter;
  item.rect = image.rect();
  item.itemId = itemId;
  item.itemData = data;
  item.itemState = state;
  item.itemAction = action;
  combo.DrawItem(item);
  return image;
}

// The box around every pixel that differs from `background`; empty when none does.
QRect InkBounds(const QImage& image, const QColor& background) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) != background) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

bool IsUniform(const QImage& image, const QColor& color) {
  return InkBounds(image, color).isEmpty();
}

// --- MyCComboBox ------------------------------------------------------------

class MyCComboBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_combo.setEditable(true);
    QFont font = m_combo.font();
    font.setPixelSize(14);
    m_combo.setFont(font);
  }

  // The selection the posted request leaves in the edit field, as start and end.
  std::pair<int, int> SelectionAfterPicking(const QString& text) {
    m_combo.clear();
    m_combo.addItem(QStringLiteral("plain"));
    m_combo.addItem(text);
    m_combo.setCurrentIndex(1);
    m_combo.lineEdit()->deselect();
    m_combo.OnSelChange();
    QApplication::processEvents();
    QLineEdit* edit = m_combo.lineEdit();
    if (!edit->hasSelectedText()) return {-1, -1};
    return {edit->selectionStart(), edit->selectionEnd()};
  }

  MyCComboBox m_combo;
};

// Picking an item with "..." selects the first three dots, by byte offset.
TEST_F(MyCComboBoxTest, PickSelectsTheFirstThreeDots) {
  struct Case {
    const char* text;
    int start, end;  // -1: no selection
  };
  const Case cases[] = {
      {"...abc", 0, 3},      {"x......", 1, 4},    // the first occurrence wins
      {"Save as...", 7, 10}, {"a..b..c", -1, -1},  // two dots are not three
      {"plain", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SelectionAfterPicking(QString::fromLatin1(c.text)), std::make_pair(c.start, c.end));
  }
}

// The selection is posted: it is made after the handler returns.
TEST_F(MyCComboBoxTest, SelectionIsPosted) {
  m_combo.addItem(QStringLiteral("Open..."));
  m_combo.setCurrentIndex(0);
  m_combo.lineEdit()->deselect();
  m_combo.OnSelChange();
  EXPECT_FALSE(m_combo.lineEdit()->hasSelectedText());
  QApplication::processEvents();
  EXPECT_EQ(m_combo.lineEdit()->selectedText(), QStringLiteral("..."));
}

// A selection change to no item does nothing.
TEST_F(MyCComboBoxTest, NoSelectionDoesNothing) {
  m_combo.addItem(QStringLiteral("..."));
  m_combo.setCurrentIndex(-1);
  m_combo.lineEdit()->setText(QStringLiteral("kept"));
  m_combo.lineEdit()->setSelection(1, 2);
  m_combo.OnSelChange();
  QApplication::processEvents();
  EXPECT_EQ(m_combo.lineEdit()->selectionStart(), 1);
  EXPECT_EQ(m_combo.lineEdit()->selectedText(), QStringLiteral("ep"));
}

// A pick the user makes with the keyboard runs the handler.
TEST_F(MyCComboBoxTest, UserPickRunsTheHandler) {
  m_combo.addItem(QStringLiteral("first"));
  m_combo.addItem(QStringLiteral("Print..."));
  m_combo.setCurrentIndex(0);
  m_combo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_combo));
  QTest::keyClick(&m_combo, Qt::Key_Down);
  QApplication::processEvents();
  EXPECT_EQ(m_combo.currentIndex(), 1);
  EXPECT_EQ(m_combo.lineEdit()->selectionStart(), 5);
  EXPECT_EQ(m_combo.lineEdit()->selectedText(), QStringLiteral("..."));
}

// Without a caption an item shows its list text 2 pixels from the left edge; with
// one it shows the caption centred, whatever the list text says.
TEST_F(MyCComboBoxTest, DrawsListTextLeftOrCaptionCentred) {
  static const char kCaption[] = "Mid";
  m_combo.addItem(QStringLiteral("Left"));
  m_combo.addItem(QStringLiteral("A much longer list text that is not drawn"));
  const QColor base = m_combo.palette().color(QPalette::Base);

  const QImage left = DrawInto(m_combo, 0, 0, 0, ODA_DRAWENTIRE);
  const QRect leftInk = InkBounds(left, base);
  ASSERT_FALSE(leftInk.isEmpty());
  EXPECT_GE(leftInk.left(), 2);
  EXPECT_LE(leftInk.left(), 4);

  const QImage centred =
      DrawInto(m_combo, 1, reinterpret_cast<quintptr>(kCaption), 0, ODA_DRAWENTIRE);
  const QRect ink = InkBounds(centred, base);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_LE(std::abs(ink.left() - (centred.width() - 1 - ink.right())), 3);
  EXPECT_LT(ink.width(), 60);  // the caption, not the long list text
}

// A selected item is filled with the highlight colour; an item with no list
// text (no item at all) is background only.
TEST_F(MyCComboBoxTest, SelectedFillAndEmptyItem) {
  const QColor highlight = m_combo.palette().color(QPalette::Highlight);
  const QImage selected = DrawInto(m_combo, -1, 0, ODS_SELECTED, ODA_DRAWENTIRE);
  EXPECT_TRUE(IsUniform(selected, highlight));
  const QImage empty = DrawInto(m_combo, -1, 0, 0, ODA_DRAWENTIRE);
  EXPECT_TRUE(IsUniform(empty, m_combo.palette().color(QPalette::Base)));
}

// --- CIconComboBox ----------------------------------------------------------

// Items whose data is 0 or -1 get the background fill only: highlight when
// selected and drawn entire or for selection, white when unselected and drawn for
// selection, nothing otherwise.
TEST(CIconComboBoxTest, NoRecordDrawsBackgroundOnly) {
  CIconComboBox combo;
  const QColor highlight = combo.palette().color(QPalette::Highlight);
  struct Case {
    quintptr data;
    uint32_t state, action;
    QColor fill;
  };
  const quintptr none = static_cast<quintptr>(-1);
  const Case cases[] = {
      {0, ODS_SELECTED, ODA_DRAWENTIRE, highlight},
      {none, ODS_SELECTED, ODA_SELECT, highlight},
      {0, ODS_SELECTED, ODA_FOCUS, kUntouched},
      {none, 0, ODA_SELECT, Qt::white},
      {0, 0, ODA_DRAWENTIRE | ODA_SELECT, Qt::white},
      {none, 0, ODA_DRAWENTIRE, kUntouched},
      {0, 0, ODA_FOCUS, kUntouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "data " << c.data << " state " << c.state << " action " << c.action);
    EXPECT_TRUE(IsUniform(DrawInto(combo, 0, c.data, c.state, c.action), c.fill));
  }
}

// An item draws its icon at (1, 1) and its text right of the icon.
TEST(CIconComboBoxTest, DrawsIconAndText) {
  CIconComboBox combo;
  combo.SetIconSize(16, 0);
  ASSERT_EQ(combo.AddItem(5, kRedIcon, "Red"), 0);
  const QImage image = DrawInto(combo, 0, ComboItemData(&combo, 0), 0, ODA_DRAWENTIRE);
  EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(16, 16), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(17, 17), kUntouched);
  // Text starts at icon size + 7 and 4 pixels down.
  QImage textOnly = image.copy(17, 0, image.width() - 17, image.height());
  const QRect ink = InkBounds(textOnly, kUntouched);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(ink.left() + 17, 16 + 6);
  EXPECT_GE(ink.top(), 3);
}

// An icon id that names no resource gives a record without an icon; the text is
// still drawn at the same offset.
TEST(CIconComboBoxTest, MissingIconKeepsTheTextPlace) {
  CIconComboBox combo;
  combo.SetIconSize(16, 0);
  ASSERT_EQ(combo.AddItem(7, kMissingIcon, "Text"), 0);
  const IconItem* record = combo.ItemRecord(0);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->icon.isNull());
  EXPECT_EQ(record->data, 7);
  EXPECT_EQ(record->iconId, static_cast<int32_t>(kMissingIcon));
  EXPECT_EQ(record->text, QByteArray("Text"));

  const QImage image = DrawInto(combo, 0, ComboItemData(&combo, 0), 0, ODA_DRAWENTIRE);
  const QRect ink = InkBounds(image, kUntouched);
  ASSERT_FALSE(ink.isEmpty());
  // The text starts at icon size + 7; antialiasing may touch the pixel before it.
  EXPECT_GE(ink.left(), 16 + 6);
  EXPECT_LE(ink.left(), 16 + 9);
}

// Only the low 16 bits of the icon id select the resource.
TEST(CIconComboBoxTest, IconIdLowBitsSelectTheResource) {
  CIconComboBox combo;
  combo.AddItem(1, kRedIcon | 0x30000u, "High bits");
  ASSERT_NE(combo.ItemRecord(0), nullptr);
  EXPECT_FALSE(combo.ItemRecord(0)->icon.isNull());
  EXPECT_EQ(combo.ItemRecord(0)->iconId, static_cast<int32_t>(kRedIcon | 0x30000u));
}

// Item heights: icon size + extra height + 2, measured when the item is added;
// the selection field is sized to the icon.
TEST(CIconComboBoxTest, HeightsFollowTheIconSize) {
  CIconComboBox combo;
  EXPECT_EQ(combo.IconSize(), 32);
  EXPECT_EQ(combo.FieldHeight(), 34);
  combo.AddItem(1, kRedIcon, "Before");

  EXPECT_EQ(combo.SetIconSize(20, 4), 0);
  EXPECT_EQ(combo.FieldHeight(), 22);
  combo.AddItem(2, kRedIcon, "After");
  MeasureItemStruct measure;
  combo.MeasureItem(measure);
  EXPECT_EQ(measure.itemHeight, 26);
  EXPECT_EQ(combo.itemData(0, Qt::SizeHintRole).toSize().height(), 34);
  EXPECT_EQ(combo.itemData(1, Qt::SizeHintRole).toSize().height(), 26);

  EXPECT_EQ(combo.SetIconSize(300, 0), CB_ERR);  // a field of 302 pixels is refused
  EXPECT_EQ(combo.IconSize(), 300);
  EXPECT_EQ(combo.FieldHeight(), 22);
}

// The value a record starts with is the caller's, as the engine reads it.
TEST(CIconComboBoxTest, RecordsStartWithTheCallersValue) {
  CIconComboBox icons;
  icons.AddItem(-17, kRedIcon, "A");
  icons.AddItem(42, kMissingIcon, "B");
  CIndexComboBox indexes;
  indexes.AddItem(99, "C");
  indexes.AddItem(-3, "D");
  auto key = [](const QComboBox& combo, int i) {
    return *reinterpret_cast<const int32_t*>(ComboItemData(&combo, i));
  };
  EXPECT_EQ(key(icons, 0), -17);
  EXPECT_EQ(key(icons, 1), 42);
  EXPECT_EQ(key(indexes, 0), 99);
  EXPECT_EQ(key(indexes, 1), -3);
}

// --- With the data-exchange engine -------------------------------------------

constexpr int kIconComboId = 200;
constexpr int kIndexComboId = 201;
// clang-format off
constexpr ControlTemplate kEngineControls[] = {
    {ControlKind::ComboBox, kIconComboId, "", 5, 5, 80, 60, ControlStyle::kDropDownList | ControlStyle::kTabStop},
    {ControlKind::ComboBox, kIndexComboId, "", 5, 25, 80, 60, ControlStyle::kDropDownList | ControlStyle::kTabStop},
};
// clang-format on
constexpr DialogTemplate kEngineDialog{902, "Engine", "MS Sans Serif", 8, 100,
                                       60,  0,        kEngineControls};

// Binds both record-keeping combo boxes with the kind that reads the value at
// the start of each item's record.
class RecordComboDialog : public MyCDialog {
 public:
  RecordComboDialog() : MyCDialog(kEngineDialog) {}
  int32_t iconValue = 0;
  int32_t indexValue = 0;

 protected:
  QWidget* CreateControl(const ControlTemplate& entry, QWidget* parent) override {
    QComboBox* combo = nullptr;
    if (entry.id == kIconComboId) combo = new CIconComboBox(parent);
    if (entry.id == kIndexComboId) combo = new CIndexComboBox(parent);
    if (!combo) return MyCDialog::CreateControl(entry, parent);
    SetUpComboFromTemplate(combo, entry);
    return combo;
  }
  bool OnInitDialog() override {
    MyCDialog::OnInitDialog();
    auto* icons = ControlAs<CIconComboBox>(kIconComboId);
    icons->AddItem(10, kRedIcon, "ten");
    icons->AddItem(20, kMissingIcon, "twenty");
    icons->AddItem(30, kRedIcon, "thirty");
    auto* indexes = ControlAs<CIndexComboBox>(kIndexComboId);
    indexes->AddItem(-5, "minus five");
    indexes->AddItem(7, "seven");
    BindComboDataRef(kIconComboId, &iconValue);
    BindComboDataRef(kIndexComboId, &indexValue);
    return true;
  }
};

// The engine selects the item whose record holds the value, reads the value of
// the user's pick back, and replaces a value the list lacks by the first one.
TEST(RecordComboEngineTest, DataRefKindWorksWithBothClasses) {
  RecordComboDialog dialog;
  dialog.Create();
  auto* icons = dialog.ControlAs<CIconComboBox>(kIconComboId);
  auto* indexes = dialog.ControlAs<CIndexComboBox>(kIndexComboId);
  ASSERT_TRUE(icons && indexes);

  dialog.iconValue = 20;
  dialog.indexValue = 7;
  dialog.Exchange(0, 0);
  EXPECT_EQ(icons->currentIndex(), 1);
  EXPECT_EQ(indexes->currentIndex(), 1);

  // A pick the user makes reaches the variable through the dialog.
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QTest::keyClick(icons, Qt::Key_Down);
  EXPECT_EQ(icons->currentIndex(), 2);
  EXPECT_EQ(dialog.iconValue, 30);
  QTest::keyClick(indexes, Qt::Key_Up);
  EXPECT_EQ(dialog.indexValue, -5);

  dialog.iconValue = 99;
  dialog.indexValue = 99;
  dialog.Exchange(0, 0);
  EXPECT_EQ(icons->currentIndex(), 0);
  EXPECT_EQ(dialog.iconValue, 10);
  EXPECT_EQ(indexes->currentIndex(), 0);
  EXPECT_EQ(dialog.indexValue, -5);
}

// --- Record ownership -------------------------------------------------------

// Every way an item can leave the list frees its record once (AddressSanitizer
// reports a leak or a second free); items left at destruction go with the control.
TEST(ComboRecordsTest, FreedOnceWhicheverWayItemsGo) {
  struct Way {
    const char* name;
    std::function<void(ItemRecordComboBox&)> remove;
    int left;
  };
  // clang-format off
  const Way ways[] = {
      {"DeleteString", [](ItemRecordComboBox& c) { EXPECT_EQ(c.DeleteString(1), 2); }, 2},
      {"DeleteString out of range", [](ItemRecordComboBox& c) { EXPECT_EQ(c.DeleteString(3), CB_ERR); }, 3},
      {"removeItem", [](ItemRecordComboBox& c) { c.removeItem(0); }, 2},
      {"ResetContent", [](ItemRecordComboBox& c) { c.ResetContent(); }, 0},
      {"clear", [](ItemRecordComboBox& c) { c.clear(); }, 0},
      {"nothing: destroyed with items", [](ItemRecordComboBox&) {}, 3},
  };
  // clang-format on
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    {
      CIconComboBox icons;
      for (int i = 0; i < 3; ++i) icons.AddItem(i, kRedIcon, "icon item");
      way.remove(icons);
      EXPECT_EQ(icons.count(), way.left);
      EXPECT_EQ(CIconComboBoxTestApi::RecordCount(icons), way.left);
    }
    {
      CIndexComboBox indexes;
      for (int i = 0; i < 3; ++i) indexes.AddItem(i, "index item");
      way.remove(indexes);
      EXPECT_EQ(indexes.count(), way.left);
      EXPECT_EQ(indexes.CellCount(), way.left);
    }
  }
}

// A list that refuses the text keeps no record.
TEST(ComboRecordsTest, RefusedAddKeepsNothing) {
  CIconComboBox icons;
  icons.setMaxCount(1);
  EXPECT_EQ(icons.AddItem(1, kRedIcon, "one"), 0);
  EXPECT_EQ(icons.AddItem(2, kRedIcon, "two"), CB_ERRSPACE);
  EXPECT_EQ(CIconComboBoxTestApi::RecordCount(icons), 1);
  CIndexComboBox indexes;
  indexes.setMaxCount(0);
  EXPECT_EQ(indexes.AddItem(1, "one"), CB_ERRSPACE);
  EXPECT_EQ(indexes.CellCount(), 0);
}

// Item data the control did not hand out is neither freed nor drawn as a record.
TEST(ComboRecordsTest, ForeignItemDataIsLeftAlone) {
  static int32_t callersValue = 5;
  CIconComboBox icons;
  icons.addItem(QStringLiteral("foreign"));
  SetComboItemData(&icons, 0, reinterpret_cast<quintptr>(&callersValue));
  EXPECT_TRUE(
      IsUniform(DrawInto(icons, 0, ComboItemData(&icons, 0), 0, ODA_DRAWENTIRE), kUntouched));
  icons.clear();
  EXPECT_EQ(callersValue, 5);
}

}  // namespace
