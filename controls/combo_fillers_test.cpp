#include "controls/combo_fillers.h"

#include <QComboBox>
#include <array>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "controls/local_date.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/dialog_window.h"

namespace {

struct Item {
  QString text;
  qintptr data;
  bool operator==(const Item&) const = default;
};

void PrintTo(const Item& item, std::ostream* out) {
  *out << '"' << item.text.toStdString() << "\" " << item.data;
}

std::vector<Item> Items(const QComboBox& combo) {
  std::vector<Item> items;
  for (int i = 0; i < combo.count(); ++i)
    items.push_back({combo.itemText(i), static_cast<qintptr>(ComboItemData(&combo, i))});
  return items;
}

ScopedLocalDateSource FixedYear(int year) {
  return ScopedLocalDateSource([year] { return std::optional<LocalDate>(LocalDate{year, 6, 15}); });
}

// Years run from the first year to the current year plus the years ahead.
TEST(FillComboYearsTest, RunsToCurrentYearPlusAhead) {
  struct Case {
    std::optional<int> currentYear;  // none: the date cannot be read
    int first, ahead;
    std::vector<int> years;
  };
  const Case cases[] = {
      {2003, 2000, 1, {2000, 2001, 2002, 2003, 2004}},
      {2003, 2003, 0, {2003}},
      {2003, 2005, 1, {}},              // first above last: nothing
      {2003, 2001, -2, {2001}},         // ahead may be negative
      {std::nullopt, 3, 5, {3, 4, 5}},  // no date: the last year is `ahead` itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " + " << c.ahead);
    ScopedLocalDateSource source(c.currentYear ? LocalDateSource([y = *c.currentYear] {
      return std::optional<LocalDate>(LocalDate{y, 1, 1});
    })
                                               : LocalDateSource());
    QComboBox combo;
    FillComboYears(&combo, c.first, c.ahead);
    std::vector<Item> expected;
    for (int year : c.years) expected.push_back({QString::number(year), year});
    EXPECT_EQ(Items(combo), expected);
  }
}

// The first text comes before the years, with data 0; none gives an empty text.
TEST(FillComboYearsTest, WithFirstText) {
  ScopedLocalDateSource source = FixedYear(2003);
  QComboBox combo;
  FillComboYearsWithFirst(&combo, 2002, 0, "Year");
  EXPECT_EQ(Items(combo), (std::vector<Item>{{"Year", 0}, {"2002", 2002}, {"2003", 2003}}));
  QComboBox unnamed;
  FillComboYearsWithFirst(&unnamed, 2004, 0, nullptr);
  EXPECT_EQ(Items(unnamed), (std::vector<Item>{{"", 0}}));
}

// Thirteen items: the first text (empty when none) with data 0, then 1 to 12.
TEST(FillComboOneToTwelveTest, ThirteenItems) {
  for (const char* first : {static_cast<const char*>(nullptr), "Month"}) {
    QComboBox combo;
    FillComboOneToTwelve(&combo, first);
    std::vector<Item> expected{{first ? QString::fromLatin1(first) : QString(), 0}};
    for (int n = 1; n <= 12; ++n) expected.push_back({QString::number(n), n});
    EXPECT_EQ(Items(combo), expected);
  }
}

constexpr ComboPair kPairs[] = {
    {3, "Three"}, {-1, "Minus one"}, {7, "Seven"}, {3, "Second three"}, {0, nullptr}};
constexpr ComboPair kEmpty[] = {{5, nullptr}, {6, "after the end"}};

// Each pair's text with its value as data, up to the entry with no text.
TEST(FillComboPairsTest, AddsTextsWithValues) {
  QComboBox combo;
  FillComboPairs(&combo, kPairs);
  EXPECT_EQ(Items(combo), (std::vector<Item>{
                              {"Three", 3}, {"Minus one", -1}, {"Seven", 7}, {"Second three", 3}}));
  QComboBox none;
  FillComboPairs(&none, kEmpty);
  EXPECT_EQ(none.count(), 0);
}

// The text of the first pair with the value, or an empty text, never null.
TEST(TextOfValueTest, FirstMatchOrEmpty) {
  EXPECT_STREQ(TextOfValue(3, kPairs), "Three");
  EXPECT_STREQ(TextOfValue(-1, kPairs), "Minus one");
  const char* missing = TextOfValue(4, kPairs);
  ASSERT_NE(missing, nullptr);
  EXPECT_STREQ(missing, "");
  EXPECT_STREQ(TextOfValue(5, kEmpty), "");  // the end entry's value is not used
  EXPECT_STREQ(TextOfValue(6, kEmpty), "");  // nor anything after it
  EXPECT_STREQ(TextOfValue(0, nullptr), "");
}

// Texts are Windows-1250 and go in in order; item data stays untouched.
TEST(FillComboStringsTest, AddsTextsInOrder) {
  const char* const texts[] = {"Zebra",
                               "\x8A"
                               "koda",
                               "alpha", nullptr};
  QComboBox combo;
  FillComboStrings(&combo, texts);
  EXPECT_EQ(Items(combo),
            (std::vector<Item>{{"Zebra", 0}, {QString::fromUtf8("Škoda"), 0}, {"alpha", 0}}));
}

// In a combo box with the sort style each text goes to its sorted place and its
// data goes with it.
TEST(FillComboPairsTest, SortedComboKeepsDataWithItsText) {
  static constexpr std::array kControls = {
      ControlTemplate{ControlKind::ComboBox, 100, "", 5, 5, 80, 60,
                      ControlStyle::kDropDownList | ControlStyle::kSort | ControlStyle::kTabStop},
      ControlTemplate{ControlKind::ComboBox, 101, "", 5, 25, 80, 60,
                      ControlStyle::kDropDownList | ControlStyle::kTabStop},
  };
  static constexpr DialogTemplate kDialog{901, "Sorted", "MS Sans Serif", 8, 100, 60, 0, kControls};
  DialogWindow dialog(kDialog);
  dialog.Create();
  auto* sorted = dialog.ControlAs<QComboBox>(100);
  auto* unsorted = dialog.ControlAs<QComboBox>(101);
  ASSERT_TRUE(sorted && unsorted);
  FillComboPairs(sorted, kPairs);
  FillComboPairs(unsorted, kPairs);
  EXPECT_EQ(
      Items(*sorted),
      (std::vector<Item>{{"Minus one", -1}, {"Second three", 3}, {"Seven", 7}, {"Three", 3}}));
  EXPECT_EQ(Items(*unsorted)[0], (Item{"Three", 3}));
}

}  // namespace
