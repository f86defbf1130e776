#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/cfg_dlg.h"
#include "app/dialog_resources.h"
#include "app/kelvo_dlg.h"
#include "app/kelvo_records.h"
#include "panel/panel_link.h"
#include "platform/ui/notify_codes.h"

namespace {

using namespace app_test;
using namespace KelvoIds;
using namespace std::chrono_literals;

// What a screen reader meets: every focusable element under the window, in
// the accessibility tree's order, with its name.
struct Focusable {
  QString name;
  QAccessible::Role role;
};

void CollectFocusable(QAccessibleInterface* node, std::vector<Focusable>& found) {
  if (node == nullptr) return;
  const QAccessible::State state = node->state();
  if (state.focusable && !state.invisible)
    found.push_back({node->text(QAccessible::Name), node->role()});
  for (int i = 0; i < node->childCount(); ++i) CollectFocusable(node->child(i), found);
}

std::vector<Focusable> FocusableOf(QWidget& window) {
  std::vector<Focusable> found;
  CollectFocusable(QAccessible::queryAccessibleInterface(&window), found);
  return found;
}

QString AccessibleName(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

QString AccessibleDescription(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description);
}

// The widgets the Tab key visits from `first` on, in order.
std::vector<QWidget*> TabOrder(QWidget* first) {
  std::vector<QWidget*> order;
  QWidget* widget = first;
  do {
    if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible()) order.push_back(widget);
    widget = widget->nextInFocusChain();
  } while (widget != first);
  return order;
}

class AccessibilityTest : public MainDialogTest {};

// Walked through Qt's accessibility interface, the main dialog has no
// nameless focusable control, and each field is named after its label.
TEST_F(AccessibilityTest, MainDialogHasNoNamelessControl) {
  StartDialog();
  const std::vector<Focusable> focusable = FocusableOf(*m_dialog);
  ASSERT_FALSE(focusable.empty());
  for (const Focusable& element : focusable)
    EXPECT_FALSE(element.name.isEmpty()) << "role " << element.role;

  struct Named {
    int id;
    const char* name;
  };
  const Named names[] = {
      {kStart, "Start"},
      {kPause, "Pause"},
      {kReset, "Reset"},
      {kHours, "Hours"},
      {kMinutes, "Minutes"},
      {kSeconds, "Seconds"},
      {kSet, "Set"},
      {kTeam1, "Team 1"},
      {kTeam2, "Team 2"},
      {kScore1, "Score of team 1"},
      {kScore2, "Score of team 2"},
      {kStatusIcon, "Panel link status"},
  };
  for (const Named& named : names)
    EXPECT_EQ(AccessibleName(m_dialog->RequireControl(named.id)).toStdString(), named.name)
        << named.id;
  // The time format is read by its current item, as combo boxes are here; the
  // description names it.
  EXPECT_EQ(AccessibleDescription(m_dialog->RequireControl(kTimeFormat)).toStdString(),
            "Time Format");
}

// The template's labels are the buddies of their fields.
TEST_F(AccessibilityTest, LabelsAreBuddiesOfTheirFields) {
  StartDialog();
  PanelConfig config{};
  CfgDlg configuration(config, nullptr);
  ASSERT_TRUE(configuration.Create());

  struct Buddy {
    DialogWindow* dialog;
    const char* label;
    int field;
  };
  const Buddy buddies[] = {
      {m_dialog.get(), "HH", kHours},
      {m_dialog.get(), "MM", kMinutes},
      {m_dialog.get(), "SS", kSeconds},
      {m_dialog.get(), "Team 1", kTeam1},
      {m_dialog.get(), "Team 2", kTeam2},
      {&configuration, "Enable", kPanelEnableBase},
      {&configuration, "Network address", kPanelAddressBase},
      {&configuration, "Socket", kPanelPortsBase},
  };
  for (const Buddy& buddy : buddies) {
    QLabel* found = nullptr;
    for (QWidget* control : buddy.dialog->WindowOrder()) {
      auto* label = qobject_cast<QLabel*>(control);
      if (label != nullptr && label->text() == QString::fromLatin1(buddy.label)) found = label;
    }
    ASSERT_NE(found, nullptr) << buddy.label;
    EXPECT_EQ(found->buddy(), buddy.dialog->RequireControl(buddy.field)) << buddy.label;
  }
}

// The configuration dialog has no nameless focusable control; Tab still
// walks the template's order, and each row's controls say their panel.
TEST_F(AccessibilityTest, ConfigurationNamesSayThePanelInTemplateOrder) {
  PanelConfig config{};
  CfgDlg dialog(config, nullptr);
  ASSERT_TRUE(dialog.Create());
  dialog.show();

  const std::vector<Focusable> focusable = FocusableOf(dialog);
  ASSERT_FALSE(focusable.empty());
  for (const Focusable& element : focusable)
    EXPECT_FALSE(element.name.isEmpty()) << "role " << element.role;

  QStringList tabNames;
  for (QWidget* widget : TabOrder(dialog.RequireControl(IDOK))) tabNames << AccessibleName(widget);
  const QStringList expected = {
      "OK",
      "Network address of panel 1",
      "Socket of panel 1",
      "Network address of panel 2",
      "Socket of panel 2",
      "Network address of panel 3",
      "Socket of panel 3",
      "Network address of panel 4",
      "Socket of panel 4",
      "Enable panel 2",
      "Enable panel 3",
      "Enable panel 4",
      "Enable panel 1",
  };
  EXPECT_EQ(tabNames.join(" | ").toStdString(), expected.join(" | ").toStdString());
}

// The status icon's description says the link level the icon shows, and
// follows it.
TEST_F(AccessibilityTest, StatusIconDescriptionFollowsTheLinkLevel) {
  TestPanelServer first;
  TestPanelServer second;
  ASSERT_TRUE(first.Listen());
  ASSERT_TRUE(second.Listen());
  WritePanelConfig(
      {{0, "127.0.0.1", std::to_string(first.Port()) + "," + std::to_string(second.Port())}});
  StartDialog();
  QWidget* icon = m_dialog->RequireControl(kStatusIcon);
  EXPECT_EQ(AccessibleDescription(icon).toStdString(), "Panels not connected");

  const auto waitForLevel = [&](LinkLevel level) {
    return QTest::qWaitFor([&] { return m_records->link.ShownLevel() == level; }, 10000);
  };
  ASSERT_TRUE(waitForLevel(LinkLevel::Full));
  EXPECT_EQ(AccessibleDescription(icon).toStdString(), "Panels full connected");

  second.StopListening();
  second.CloseConnections();
  ASSERT_TRUE(waitForLevel(LinkLevel::Partial));
  EXPECT_EQ(AccessibleDescription(icon).toStdString(), "Panels partially connected");
}

}  // namespace
