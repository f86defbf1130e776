#pragma once

#include <QString>
#include <cstdint>

#include "ddx/ddx_types.h"

class DDX_Robot;
class QComboBox;
class QWidget;

// The per-kind steps of the data-exchange engine: for each of the 32 kinds,
// how its variable is shown in the control, how it is taken back, and what
// each taken notification does. Used by the engine only.
namespace ddx {

// One step's arguments. `item` is a copy: a step may run the engine again
// (setting a text reads it back at once; a message runs a nested loop), which
// can move the binding table.
struct StepArgs {
  DDX_Robot& robot;
  int index;
  const DDX_Item& item;
  QWidget* control;
  QComboBox* combo;  // the control as a combo box, or nullptr
  int validate;      // read steps: 1 refuses bad values with a message
};

using Step = void (*)(const StepArgs&);
// What a notification does to its binding. Returns whether it ran (a read, a
// copy or a store), which is what fires the change hook, whether or not a
// value was accepted.
using Take = bool (*)(const StepArgs&);

struct KindSteps {
  Step write;
  Step read;
  // What each notification the engine takes does, in this order: EN_CHANGE,
  // EN_KILLFOCUS, CBN_EDITCHANGE, CBN_SELCHANGE, BN_CLICKED; nullptr for none.
  Take onChange;
  Take onKillFocus;
  Take onEditChange;
  Take onSelChange;
  Take onClicked;
};

// The steps of a kind, or nullptr for a number outside 1 to 32.
const KindSteps* StepsOf(DDX_Kind kind);
// What a notification code does for a kind; nullptr for codes not taken.
Take TakeOf(DDX_Kind kind, int code);

// Kinds whose controls are edits: locked by making them read-only.
bool IsEditLike(DDX_Kind kind);
bool IsWideText(DDX_Kind kind);
void StoreVarText(const DDX_Item& item, const QString& text);

}  // namespace ddx
