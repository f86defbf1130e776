#pragma once

#include <QFont>
#include <QRect>
#include <cstdint>
#include <vector>

#include "platform/ui/dialog_template.h"

class QComboBox;
class QWidget;

// The builder of dialog templates: the widget of each template entry with its
// text, styles and focus policy, its place in pixels, the stacking of the
// controls and their tab order, and the frame and font of the dialog window.
// The dialog window (dialog_window.h) builds itself with these and runs what
// is built.

// Dialog units of a dialog font: a horizontal unit is a quarter of the font's
// average character width, a vertical one an eighth of its height.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  QRect ToPixels(const QRect& units) const;

 private:
  int m_baseX = 0;  // average character width in pixels
  int m_baseY = 0;  // character height in pixels
};

// The font a template's dialog is shown in. The template's font rarely exists
// here; the desktop's UI font at the template's size keeps the layout's
// proportions.
QFont TemplateFont(const DialogTemplate& dialogTemplate);
// The window flags of a template's dialog style.
Qt::WindowFlags TemplateWindowFlags(uint32_t dialogStyle);

// The control the builder makes for a template entry. Every control it makes
// reports its notifications through a ControlNotifier (control_notifier.h).
QWidget* CreateTemplateControl(const ControlTemplate& entry, QWidget* parent);

// Sets a combo box up as the builder sets up its own for a template entry: an
// 8-bit edit field unless the entry is a drop-down list, the entry's items
// (sorted with the sort style), no selection, the focus policy of the
// tab-stop style, and its notifications. For a CreateControl override that
// makes a combo box of its own class:
//   auto* combo = new CIconComboBox(parent);
//   SetUpComboFromTemplate(combo, entry);
//   return combo;
void SetUpComboFromTemplate(QComboBox* combo, const ControlTemplate& entry);
// The combo box property (bool) by which SetUpComboFromTemplate keeps the sort
// style on the combo box itself, for the lists that add texts in sorted order.
inline constexpr char kSortedComboProperty[] = "kelvoSortedList";

// Puts a control at its template rectangle, converted to pixels (a combo box
// is as high as its closed field), disabled or hidden as its styles say.
void PlaceControl(QWidget* control, const ControlTemplate& entry, const DialogUnits& units);
// Stacks the controls of a dialog as the original platform does: the first in
// window order on top; group boxes, which only frame others, beneath all.
void StackInWindowOrder(const std::vector<QWidget*>& order);
// Chains every control that can take the focus in window order; Tab itself
// stops only at those with the tab-stop style (their focus policy).
void ChainTabOrder(const std::vector<QWidget*>& order);
