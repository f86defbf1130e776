#pragma once

#include <QString>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QWidget;

// What the engine does to controls and to the caller's variables, in one
// place, so that every kind shares the same steps. Used by the engine only.
namespace ddx {

// --- The caller's variables. They may sit in packed records, so they are
// copied rather than dereferenced.
template <typename T>
T Load(const void* var) {
  T value;
  std::memcpy(&value, var, sizeof value);
  return value;
}
template <typename T>
void Store(void* var, T value) {
  std::memcpy(var, &value, sizeof value);
}

// The text of an 8-bit (Windows-1250) or 16-bit buffer of `capacity`
// characters: up to its first zero, or all of it when it holds none.
QString AnsiVarText(const void* buffer, int capacity);
QString WideVarText(const void* buffer, int capacity);
// Clears the buffer (`capacity` characters), copies at most capacity - 1 of
// the text and terminates it. A capacity below 1 writes nothing.
void StoreAnsi(void* buffer, int capacity, const QString& text);
void StoreWide(void* buffer, int capacity, const QString& text);
// The text's length in the buffer's characters.
int AnsiLength(const QString& text);

// --- Controls. Each step looks at the control's class and leaves a control
// of another class alone.
QString ControlText(const QWidget* control);
// Sets the text when it differs from what the control shows.
void SetControlText(QWidget* control, const QString& text);
// The control's text as bytes for the number readers (characters outside
// Latin-1 become '?', which no number reader takes), at most `limit` of them.
std::string NumberBytes(const QWidget* control, int limit = -1);
void SetTextLimit(QWidget* control, int characters);
// 0 unchecked, 1 checked, 2 indeterminate.
int CheckState(const QWidget* control);
void SetCheckState(QWidget* control, int state);
void SetEditReadOnly(QWidget* control, bool readOnly);
void FocusAndSelectAll(QWidget* control);

// --- Combo boxes.
// The item's text as the engine compares it: its first 199 characters.
QString ComboItemText(const QComboBox* combo, int index);
// The item's data, or nothing when the platform's error value (-1) stands
// there.
std::optional<quintptr> ReadItemData(const QComboBox* combo, int index);
// Selects the first item whose text (as ComboItemText gives it) satisfies
// `matches`; clears the selection when none does.
void SelectFirstItem(QComboBox* combo, const std::function<bool(const QString&)>& matches);
// Selects an item by index; an index that names no item clears the selection.
void SelectIndex(QComboBox* combo, int index);

}  // namespace ddx
