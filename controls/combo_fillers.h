#pragma once

#include <QString>
#include <cstdint>

#include "controls/combo_list.h"

class QComboBox;

// One entry of a value/text list. A list ends with the first entry whose text is
// null; that entry's value is not used.
struct ComboPair {
  int32_t value;
  const char* text;  // Windows-1250
};

// Every filler adds with AddComboString and sets item data on the position each
// add returns. Texts are Windows-1250.

// Adds the texts of a null-terminated array in order; item data is left alone.
void FillComboStrings(QComboBox* combo, const char* const* texts);
// Adds each pair's text with its value as item data.
void FillComboPairs(QComboBox* combo, const ComboPair* pairs);
// The text of the first pair with that value, or an empty text; never null.
const char* TextOfValue(int32_t value, const ComboPair* pairs);
// Adds the first text (empty when none is given) with data 0, then "1" to "12"
// with data 1 to 12.
void FillComboOneToTwelve(QComboBox* combo, const char* firstText);
// Adds the years from firstYear up to the current year + yearsAhead (up to
// yearsAhead itself when the date cannot be read), each with the year as data.
void FillComboYears(QComboBox* combo, int32_t firstYear, int32_t yearsAhead);
// Adds the first text (empty when none is given) with data 0, then the years.
void FillComboYearsWithFirst(QComboBox* combo, int32_t firstYear, int32_t yearsAhead,
                             const char* firstText);
