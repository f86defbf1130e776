#pragma once

#include <cstdint>

class DialogWindow;
class QWidget;
enum class LinkLevel : int32_t;

// Names for assistive technology. The templates give most controls no text of
// their own (edits, the configuration's check boxes, the status icon), so a
// screen reader would meet them nameless; these calls name every control after
// its label and make each label the buddy of its field. Call them once the
// controls exist (from OnInitDialog).

// The main dialog: "Hours", "Team 1", "Score of team 1", the time format, the
// status icon.
void NameMainDialogControls(DialogWindow& dialog);

// The configuration dialog: each row's controls say which panel they belong
// to ("Network address of panel 2"); the tab order stays the template's.
void NameConfigDialogControls(DialogWindow& dialog);

// The status icon's description for the link level it shows. Call it
// whenever the icon changes.
void DescribeLinkStatus(QWidget& statusIcon, LinkLevel level);
