#include "app/panel_alarm_view.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/dialog_resources.h"
#include "app/keys_dialog.h"
#include "app/match_safety.h"
#include "app/recovery_prompt.h"
#include "journal/event_log.h"
#include "panel/panel_link.h"
#include "platform/ui/controls.h"

namespace {

using namespace app_test;
using namespace KelvoIds;

constexpr int kWaitMs = 10000;

// The window with its event log, in the test's folder, fed by panels on
// 127.0.0.1.
class PanelAlarmTest : public MainDialogTest {
 protected:
  void StartWithLog() {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(m_folder.Path()));
    m_safety = std::make_unique<MatchSafety>(".");
    m_records = std::make_unique<KelvoRecords>(m_clock, std::chrono::milliseconds(20));
    m_dialog = std::make_unique<CKelvoDlg>(*m_records);
    m_dialog->SetSafety(m_safety.get(), std::nullopt);
    ASSERT_TRUE(m_dialog->Create());
    m_dialog->show();
  }

  void TearDown() override {
    StopDialog();
    m_safety.reset();
  }

  // Panel 1 with one slot per port, in order.
  static void ConfigurePorts(std::initializer_list<uint16_t> ports) {
    std::string text;
    for (uint16_t port : ports) {
      if (!text.empty()) text += ',';
      text += std::to_string(port);
    }
    WritePanelConfig({{0, "127.0.0.1", text}});
  }

  bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kWaitMs); }
  bool SlotConnected(int socket) { return (m_records->link.Slots().connected >> socket & 1U) != 0; }

  PanelAlarmView& Alarm() { return CKelvoDlgTestApi::Alarm(*m_dialog); }
  QLabel* Line() { return Alarm().Line(); }
  bool LineShown() { return Line()->isVisible(); }
  bool Blinking() { return Alarm().BlinkTimer()->isActive(); }

  // Whether the status icon shows red now.
  bool IconIsRed() {
    const QImage image = m_dialog->ControlAs<QLabel>(kStatusIcon)->pixmap().toImage();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.alpha() > 128 && c.red() > 200 && c.green() < 60 && c.blue() < 60) return true;
      }
    return false;
  }

  void ClickStart() { QTest::mouseClick(m_dialog->ControlAs<QPushButton>(kStart), Qt::LeftButton); }

  // A panel port closes, as a panel switched off does.
  static void Drop(TestPanelServer& panel) {
    panel.StopListening();
    panel.CloseConnections();
  }

  std::string LogText() {
    m_safety->Log().Flush();
    std::ifstream file(kEventLogFileName);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // "panel 1 slot 2 (127.0.0.1:port)"
  static std::string SlotName(int slot, uint16_t port) {
    return "panel 1 slot " + std::to_string(slot) + " (127.0.0.1:" + std::to_string(port) + ")";
  }

  std::unique_ptr<MatchSafety> m_safety;
};

// A panel port that closes while the clock runs raises the alarm at once: the
// line names the slot with its address and port and the local time it went
// down, the status icon blinks red; when the port is back, all of it goes,
// the blink timer with it, and the log has both.
TEST_F(PanelAlarmTest, DropWhileRunningRaisesAndBackClears) {
  TestPanelServer first;
  TestPanelServer second;
  ASSERT_TRUE(first.Listen());
  ASSERT_TRUE(second.Listen());
  ConfigurePorts({first.Port(), second.Port()});
  StartWithLog();
  ASSERT_TRUE(WaitFor([&] { return m_records->link.ShownLevel() == LinkLevel::Full; }));
  EXPECT_FALSE(Blinking());
  ClickStart();
  m_clock.Advance(100);  // 22:15:00 UTC

  const uint16_t port = second.Port();
  Drop(second);
  ASSERT_TRUE(WaitFor([&] { return LineShown(); }));
  const std::string raised = "Panel alarm: " + SlotName(2, port) + " down since 22:15:00";
  EXPECT_EQ(Line()->text().toStdString(), raised);
  EXPECT_TRUE(Blinking());
  EXPECT_TRUE(IconIsRed());
  ASSERT_TRUE(WaitFor([&] { return !IconIsRed(); }));
  ASSERT_TRUE(WaitFor([&] { return IconIsRed(); }));

  ASSERT_TRUE(second.Listen(port));
  ASSERT_TRUE(WaitFor([&] { return !LineShown(); }));
  EXPECT_FALSE(Blinking());
  EXPECT_FALSE(IconIsRed());
  // The link check shows the full link's icon again in its own time.
  ASSERT_TRUE(WaitFor([&] { return m_records->link.ShownLevel() == LinkLevel::Full; }));
  EXPECT_FALSE(IconIsRed());

  const std::string log = LogText();
  EXPECT_NE(log.find("panel alarm: " + SlotName(2, port) + " down since 22:15:00"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("panel alarm cleared, back: " + SlotName(2, port) + " down since 22:15:00"),
            std::string::npos)
      << log;
}

// Each way of acknowledging (the key, chosen in "Keys…", with the focus in a
// field; a click on the line; a click on the status icon) clears the alarm
// and logs it; the same drop raises nothing more, even across a pause and a
// new start, and the click on the icon does not open the window menu meanwhile.
TEST_F(PanelAlarmTest, AcknowledgedAlarmStaysClearedForThatDrop) {
  TestPanelServer panel;
  ASSERT_TRUE(panel.Listen());
  const uint16_t port = panel.Port();
  ConfigurePorts({port});
  StartWithLog();
  ASSERT_TRUE(WaitFor([&] { return SlotConnected(0); }));

  // The acknowledgement is the last row of "Keys…": F3 instead of F4.
  QAction* keysItem = nullptr;
  for (QAction* action : CKelvoDlgTestApi::WindowMenu(*m_dialog)->actions())
    if (action->text() == QStringLiteral("Keys\u2026")) keysItem = action;
  ASSERT_NE(keysItem, nullptr);
  QTimer::singleShot(0, m_dialog.get(), [] {
    auto* keys = qobject_cast<KeysDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(keys, nullptr);
    const auto editors = keys->findChildren<QKeySequenceEdit*>();
    QKeySequenceEdit* last = keys->Editor(static_cast<int>(editors.size()) - 1);
    EXPECT_EQ(last->keySequence(), QKeySequence(Qt::Key_F4));
    last->setKeySequence(QKeySequence(Qt::Key_F3));
    keys->accept();
  });
  keysItem->trigger();

  ClickStart();
  m_dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));

  struct Way {
    const char* name;
    std::function<void()> acknowledge;
  };
  const Way ways[] = {
      {"key in the score field",
       [&] {
         auto* score = m_dialog->ControlAs<QLineEdit>(kScore1);
         score->setFocus();
         QTest::keyClick(score, Qt::Key_F3);
         EXPECT_EQ(score->text(), QStringLiteral("0"));
       }},
      {"click on the line", [&] { QTest::mouseClick(Line(), Qt::LeftButton); }},
      {"click on the status icon",
       [&] { QTest::mouseClick(m_dialog->ControlAs<QLabel>(kStatusIcon), Qt::LeftButton); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Drop(panel);
    ASSERT_TRUE(WaitFor([&] { return LineShown(); }));
    EXPECT_NE(Line()->toolTip().indexOf(QStringLiteral("press F3 to acknowledge")), -1);
    way.acknowledge();
    EXPECT_FALSE(LineShown());
    EXPECT_FALSE(Blinking());
    EXPECT_FALSE(IconIsRed());
    EXPECT_FALSE(CKelvoDlgTestApi::WindowMenu(*m_dialog)->isVisible());

    // Still down: neither the running clock nor a pause and a new start
    // brings it back.
    for (int tick = 0; tick < 3; ++tick) CKelvoDlgTestApi::Tick(*m_dialog);
    QTest::mouseClick(m_dialog->ControlAs<QPushButton>(kPause), Qt::LeftButton);
    CKelvoDlgTestApi::Tick(*m_dialog);
    ClickStart();
    CKelvoDlgTestApi::Tick(*m_dialog);
    EXPECT_FALSE(LineShown());
    EXPECT_FALSE(Blinking());

    ASSERT_TRUE(panel.Listen(port));
    ASSERT_TRUE(WaitFor([&] { return SlotConnected(0); }));
    CKelvoDlgTestApi::Tick(*m_dialog);
  }

  const std::string log = LogText();
  const std::string acknowledged = "panel alarm acknowledged: " + SlotName(1, port);
  int count = 0;
  for (std::size_t at = log.find(acknowledged); at != std::string::npos;
       at = log.find(acknowledged, at + 1))
    ++count;
  EXPECT_EQ(count, 3) << log;
  EXPECT_EQ(log.find("panel alarm cleared"), std::string::npos) << log;
}

// While the clock is stopped nothing is raised, neither for a port that
// drops nor for one that never connected; the blink timer does not run. The
// clock's start raises both, each with the time it was first seen down.
TEST_F(PanelAlarmTest, StoppedClockRaisesNothingUntilItStarts) {
  TestPanelServer dropping;
  TestPanelServer refusing;
  ASSERT_TRUE(dropping.Listen());
  ASSERT_TRUE(refusing.Bind());
  ConfigurePorts({dropping.Port(), refusing.Port()});
  StartWithLog();
  ASSERT_TRUE(WaitFor([&] { return SlotConnected(0); }));
  CKelvoDlgTestApi::Tick(*m_dialog);  // slot 2 first seen down at 22:13:20
  m_clock.Advance(30);                // 22:13:50
  Drop(dropping);
  ASSERT_TRUE(WaitFor([&] { return m_records->link.Slots().connected == 0; }));
  for (int tick = 0; tick < 3; ++tick) CKelvoDlgTestApi::Tick(*m_dialog);
  EXPECT_FALSE(LineShown());
  EXPECT_FALSE(Blinking());
  EXPECT_FALSE(IconIsRed());
  EXPECT_EQ(LogText().find("panel alarm"), std::string::npos);

  ClickStart();
  CKelvoDlgTestApi::Tick(*m_dialog);
  ASSERT_TRUE(LineShown());
  EXPECT_TRUE(Blinking());
  const std::string first = "Panel alarm: " + SlotName(1, dropping.Port()) + " down since 22:13:50";
  const std::string second =
      "Panel alarm: " + SlotName(2, refusing.Port()) + " down since 22:13:20";
  EXPECT_EQ(Line()->text().toStdString(), first + " (+1 more)");
  EXPECT_EQ(Line()->toolTip().toStdString(),
            first + "\n" + second + "\nPanel alarm: click or press F4 to acknowledge");
  // The status icon's tip ends with the same hint, below the ports' lines.
  auto* icon = m_dialog->ControlAs<QLabel>(kStatusIcon);
  QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), icon->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(icon, &hover);
  EXPECT_TRUE(
      QToolTip::text().endsWith(QStringLiteral("\nPanel alarm: click or press F4 to acknowledge")))
      << QToolTip::text().toStdString();
  const std::string log = LogText();
  EXPECT_NE(log.find("panel alarm: " + SlotName(1, dropping.Port()) + " down since 22:13:50"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("panel alarm: " + SlotName(2, refusing.Port()) + " down since 22:13:20"),
            std::string::npos)
      << log;
}

}  // namespace
