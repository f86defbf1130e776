#include "controls/combo_list.h"

#include <QComboBox>
#include <QVariant>

#include "platform/ui/dialog_window.h"

bool IsSortedCombo(const QComboBox* combo) {
  return combo->property(kSortedComboProperty).toBool();
}

int AddComboString(QComboBox* combo, const QString& text) {
  if (combo->count() >= combo->maxCount()) return CB_ERRSPACE;
  int position = combo->count();
  if (IsSortedCombo(combo)) {
    // After every item that does not sort behind the new text, so equal texts keep
    // the order they were added in.
    position = 0;
    while (position < combo->count() &&
           QString::compare(combo->itemText(position), text, Qt::CaseInsensitive) <= 0)
      ++position;
  }
  combo->insertItem(position, text);
  return position;
}
