/*
 * Builds a bindings dialog from a fixed template, with MyCDialog creating every control except
 * control 115. For that one entry TestDialog creates a RecordCombo, so the data-ref kind can turn
 * item data into record keys. A test creates TestDialog, binds variables and calls Exchange. Each
 * change hook call is appended to `hooks` and then passed to `onHook` if one is set. Records
 * handed out by the combo stay valid while that combo lives.
 */
#pragma once

// A test dialog with one control for every binding kind, shared by the engine's
// tests and its benchmark.

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ddx/item_records.h"
#include "ddx/my_dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/notify_codes.h"

namespace ddx_test {

using namespace ControlStyle;

// Every Edit entry in the table uses this style; 101 adds kGroup on top of it.
inline constexpr uint32_t kEdit = kTabStop | kBorder | kAutoHScroll;

// Combo item lists are lines split by \n; for example, 108 offers 5, 10 and 15. Radio 140 carries
// kGroup, and 141, a static with id -1 and 142 follow without it. 144 carries kGroup again, so 145
// comes after that mark.
inline const ControlTemplate kControls[] = {
    {ControlKind::Edit, 101, "", 5, 5, 60, 12, kEdit | kGroup},
    {ControlKind::Edit, 102, "", 5, 20, 60, 12, kEdit},
    {ControlKind::RichEdit, 103, "", 5, 35, 60, 24, kTabStop},
    {ControlKind::RichEdit, 104, "", 5, 62, 60, 24, kTabStop},
    {ControlKind::ComboBox, 105, "Alpha\nBeta\nGamma", 70, 5, 60, 60, kDropDown | kTabStop},
    {ControlKind::ComboBox, 106, "Alpha\nBeta\nGamma", 70, 20, 60, 60, kDropDown | kTabStop},
    {ControlKind::ComboBox, 107, "a\nb\nc", 70, 35, 60, 60, kDropDownList | kTabStop},
    {ControlKind::ComboBox, 108, "5\n10\n15", 70, 50, 60, 60, kDropDownList | kTabStop},
    {ControlKind::ComboBox, 109, "1\n5\n10\n15", 70, 65, 60, 60, kDropDown | kTabStop},
    {ControlKind::ComboBox, 110, "A\nFF\n1FF", 70, 80, 60, 60, kDropDown | kTabStop},
    {ControlKind::ComboBox, 111, "0.5\n1.5\n2.5", 70, 95, 60, 60, kDropDownList | kTabStop},
    {ControlKind::ComboBox, 112, "A\n1F\nFF\nzz", 70, 110, 60, 60, kDropDownList | kTabStop},
    {ControlKind::ComboBox, 113, "Alpha\nBeta\nGamma", 135, 5, 60, 60, kDropDownList | kTabStop},
    {ControlKind::ComboBox, 114, "Alpha\nBeta\nGamma", 135, 20, 60, 60, kDropDownList | kTabStop},
    {ControlKind::ComboBox, 115, "ten\ntwenty\nthirty", 135, 35, 60, 60, kDropDownList | kTabStop},
    {ControlKind::ComboBox, 116, "ten\ntwenty\nthirty", 135, 50, 60, 60, kDropDownList | kTabStop},
    {ControlKind::ComboBox, 117, "x\ny\nz", 135, 65, 60, 60, kDropDownList | kTabStop},
    {ControlKind::ComboBox, 118, "ten\ntwenty\nthirty", 135, 80, 60, 60, kDropDownList | kTabStop},
    {ControlKind::ComboBox, 119, "ten\ntwenty\nthirty", 135, 95, 60, 60, kDropDownList | kTabStop},
    {ControlKind::Edit, 1088, "", 200, 5, 40, 12, kEdit},
    {ControlKind::Edit, 1095, "", 200, 20, 40, 12, kEdit},
    {ControlKind::Edit, 120, "", 200, 35, 40, 12, kEdit},
    {ControlKind::Edit, 121, "", 200, 50, 40, 12, kEdit},
    {ControlKind::Edit, 122, "", 200, 65, 40, 12, kEdit},
    {ControlKind::Edit, 123, "", 200, 80, 40, 12, kEdit},
    {ControlKind::CheckBox, 130, "two", 245, 5, 40, 10, kTabStop | kGroup},
    {ControlKind::Check3State, 131, "three", 245, 17, 40, 10, kTabStop},
    {ControlKind::CheckBox, 132, "space", 245, 29, 40, 10, kTabStop},
    {ControlKind::CheckBox, 133, "digit", 245, 41, 40, 10, kTabStop},
    {ControlKind::CheckBox, 134, "bit", 245, 53, 40, 10, kTabStop},
    {ControlKind::RadioButton, 140, "r0", 245, 65, 40, 10, kTabStop | kGroup},
    {ControlKind::RadioButton, 141, "r1", 245, 77, 40, 10, 0},
    {ControlKind::Static, -1, "between", 245, 89, 40, 8, 0},
    {ControlKind::RadioButton, 142, "r2", 245, 99, 40, 10, 0},
    {ControlKind::CheckBox, 143, "after", 245, 111, 40, 10, kTabStop},
    {ControlKind::PushButton, 144, "stop", 245, 123, 40, 12, kTabStop | kGroup},
    {ControlKind::RadioButton, 145, "other", 245, 137, 40, 10, 0},
    {ControlKind::DateTimePicker, 150, "", 290, 5, 60, 12, kTabStop | kGroup},
    {ControlKind::DateTimePicker, 151, "", 290, 20, 60, 12, kTabStop},
    {ControlKind::DateTimePicker, 152, "", 290, 35, 60, 12, kTabStop},
    {ControlKind::IpAddress, 160, "", 290, 50, 70, 12, kTabStop},
    {ControlKind::Edit, 0, "", 290, 65, 40, 12, kEdit},
    {ControlKind::Edit, 170, "", 290, 80, 40, 12, kEdit},
    {ControlKind::DefPushButton, IDOK, "OK", 290, 120, 40, 14, kTabStop | kGroup},
    {ControlKind::PushButton, IDCANCEL, "Cancel", 335, 120, 40, 14, kTabStop},
};

// All controls fit inside 380 by 150: Cancel ends at x 375, and radio 145, the lowest, ends at y
// 147.
inline const DialogTemplate kTemplate{9001, "Bindings", "MS Shell Dlg",        8,
                                      380,  150,        DialogStyle::kSysMenu, kControls};

// The combo box with keyed item records (control 115), handing out records
// as the controls library's record combo boxes do.
inline constexpr int kRecordComboId = 115;

// The extra ItemRecordOwner base is what lets the data-ref kind follow its item data; a plain
// combo yields no key.
class RecordCombo : public QComboBox, public ItemRecordOwner {
 public:
  using QComboBox::QComboBox;

  // A new record holding `key`; its address is meant for an item's data.
  quintptr Hand(int32_t key) {
    // Each key sits in its own heap block, so its address stays fixed when the vector grows.
    // Handing out the same key twice gives two distinct addresses.
    m_records.push_back(std::make_unique<int32_t>(key));
    return reinterpret_cast<quintptr>(m_records.back().get());
  }
  // Searches the records linearly and compares addresses only, so the raw data is never
  // dereferenced. Data this combo did not hand out, such as 0 or another combo's record, yields
  // nothing.
  std::optional<int32_t> RecordKey(quintptr itemData) const override {
    for (const std::unique_ptr<int32_t>& record : m_records)
      if (reinterpret_cast<quintptr>(record.get()) == itemData) return *record;
    return std::nullopt;
  }

 private:
  // Records are never removed; each one lives exactly as long as the combo.
  std::vector<std::unique_ptr<int32_t>> m_records;
};

// Records every change hook call; a test may give the hook something to do.
class TestDialog : public MyCDialog {
 public:
  // Tests that need other controls can pass their own template; Records then finds nothing unless
  // it has a combo box at 115.
  explicit TestDialog(const DialogTemplate& t = kTemplate) : MyCDialog(t) {}

  std::vector<int> hooks;
  std::function<void(int)> onHook;

  void OnDataChanged(int id) override {
    // Appended before onHook runs, so a hook fired from inside onHook is recorded after the outer
    // one.
    hooks.push_back(id);
    if (onHook) onHook(id);
  }

  // Returns nullptr when control 115 is missing or was not created as a RecordCombo.
  RecordCombo* Records() const { return dynamic_cast<RecordCombo*>(Control(kRecordComboId)); }

 protected:
  QWidget* CreateControl(const ControlTemplate& entry, QWidget* parent) override {
    // Only an entry that has both id 115 and the ComboBox kind is swapped; every other entry gets
    // the base control.
    if (entry.id != kRecordComboId || entry.kind != ControlKind::ComboBox)
      return MyCDialog::CreateControl(entry, parent);
    auto* combo = new RecordCombo(parent);
    SetUpComboFromTemplate(combo, entry);
    return combo;
  }
};

}  // namespace ddx_test
