#include "controls/combo_fillers.h"

#include <QComboBox>

#include "controls/combo_list.h"
#include "controls/local_date.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/controls.h"

namespace {

void AddWithData(QComboBox* combo, const QString& text, quintptr data) {
  const int position = AddComboString(combo, text);
  if (position >= 0) SetComboItemData(combo, position, data);
}

// The last year offered, read afresh for every year added, as the fillers always
// have: a list filled across New Year's Eve may end a year later.
int64_t LastYear(int32_t yearsAhead) {
  const std::optional<LocalDate> today = CurrentLocalDate();
  return today ? int64_t{today->year} + yearsAhead : int64_t{yearsAhead};
}

}  // namespace

void FillComboStrings(QComboBox* combo, const char* const* texts) {
  if (!texts) return;
  for (; *texts; ++texts) AddComboString(combo, AnsiToQString(*texts));
}

void FillComboPairs(QComboBox* combo, const ComboPair* pairs) {
  if (!pairs) return;
  for (; pairs->text; ++pairs)
    AddWithData(combo, AnsiToQString(pairs->text),
                static_cast<quintptr>(static_cast<qintptr>(pairs->value)));
}

const char* TextOfValue(int32_t value, const ComboPair* pairs) {
  static const char kEmpty[] = "";
  if (!pairs) return kEmpty;
  for (; pairs->text; ++pairs) {
    if (pairs->value == value) return pairs->text;
  }
  return kEmpty;
}

void FillComboOneToTwelve(QComboBox* combo, const char* firstText) {
  AddWithData(combo, AnsiToQString(firstText), 0);
  for (uint32_t n = 1; n <= 12; ++n) AddWithData(combo, QString::number(n), n);
}

void FillComboYears(QComboBox* combo, int32_t firstYear, int32_t yearsAhead) {
  for (int64_t year = firstYear; year <= LastYear(yearsAhead); ++year) {
    // "%u" of the 32-bit value, as the list always showed it.
    const uint32_t shown = static_cast<uint32_t>(year);
    AddWithData(combo, QString::number(shown), shown);
  }
}

void FillComboYearsWithFirst(QComboBox* combo, int32_t firstYear, int32_t yearsAhead,
                             const char* firstText) {
  AddWithData(combo, AnsiToQString(firstText), 0);
  FillComboYears(combo, firstYear, yearsAhead);
}
