#pragma once

#include <QString>

class QComboBox;

// The list primitives of the library's combo boxes and fillers.

// Results of list requests, with the platform's values.
inline constexpr int CB_ERR = -1;
inline constexpr int CB_ERRSPACE = -2;

// Adds a text as the platform's list does: at the end, or, when the combo box
// sorts, at its place in case-insensitive order. Returns the position, or
// CB_ERRSPACE when the list is full.
int AddComboString(QComboBox* combo, const QString& text);
// Whether the combo box sorts the texts added to it: the template's sort style,
// which the template set-up keeps on the combo box itself.
bool IsSortedCombo(const QComboBox* combo);
