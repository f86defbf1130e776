#pragma once

#include "controls/combo_boxes.h"

// The icon combo box's inner state, for tests only.
class CIconComboBoxTestApi {
 public:
  // The records the control holds, whether or not an item still points to them.
  static int RecordCount(const CIconComboBox& combo) {
    return static_cast<int>(combo.m_records.size());
  }
};
