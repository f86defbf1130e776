#include "app/cfg_dlg.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/dialog_resources.h"
#include "app/kelvo_dlg.h"
#include "app/kelvo_records.h"
#include "app/tick_schedule.h"
#include "panel/panel_link.h"
#include "platform/ui/controls.h"

namespace {

using namespace app_test;
using namespace KelvoIds;
using namespace std::chrono_literals;

class CfgDlgTest : public MainDialogTest {
 protected:
  bool WaitForLevel(LinkLevel level) {
    return QTest::qWaitFor([&] { return m_records->link.ShownLevel() == level; }, 10000);
  }

  QString SmallClock() { return m_dialog->ControlAs<QLabel>(kSmallClock)->text(); }

  // Opens the configuration from the window menu and runs `inside` once its
  // dialog is up; `inside` must end the dialog.
  void RunConfigurationWith(const std::function<void(CfgDlg&)>& inside) {
    RunConfigurationWith(inside, [this] { m_dialog->OnSysCommand(kConfigurationCommand); });
  }

  void RunConfigurationWith(const std::function<void(CfgDlg&)>& inside,
                            const std::function<void()>& open) {
    bool ran = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
      auto* dialog = dynamic_cast<CfgDlg*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible()) return;
      poll.stop();
      ran = true;
      inside(*dialog);
    });
    poll.start(10);
    open();
    ASSERT_TRUE(ran) << "the configuration dialog did not open";
  }
};

// The dialog shows the configuration as loaded, and each edit lands in the
// record at once; Esc keeps the edits, and they are saved.
TEST_F(CfgDlgTest, EditsLandInTheRecordAndEscKeepsThem) {
  WritePanelConfig({{0, "10.1.2.3", "700,701"}, {2, "board.local", "800", 0}});
  StartDialog();
  RunConfigurationWith([&](CfgDlg& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Configuration"));
    EXPECT_EQ(dialog.ControlAs<QLineEdit>(kPanelAddressBase + 0)->text(),
              QStringLiteral("10.1.2.3"));
    EXPECT_EQ(dialog.ControlAs<QLineEdit>(kPanelPortsBase + 0)->text(), QStringLiteral("700,701"));
    EXPECT_TRUE(dialog.ControlAs<QCheckBox>(kPanelEnableBase + 0)->isChecked());
    EXPECT_EQ(dialog.ControlAs<QLineEdit>(kPanelAddressBase + 2)->text(),
              QStringLiteral("board.local"));
    EXPECT_FALSE(dialog.ControlAs<QCheckBox>(kPanelEnableBase + 2)->isChecked());
    EXPECT_EQ(dialog.ControlAs<EditControl>(kPanelAddressBase + 0)->LimitText(), 59);
    EXPECT_EQ(dialog.ControlAs<EditControl>(kPanelPortsBase + 0)->LimitText(), 35);

    auto* address = dialog.ControlAs<QLineEdit>(kPanelAddressBase + 3);
    QTest::keyClicks(address, "panel4");
    EXPECT_STREQ(m_records->config.entries[3].address, "panel4");
    auto* ports = dialog.ControlAs<QLineEdit>(kPanelPortsBase + 3);
    QTest::keyClicks(ports, "900");
    EXPECT_STREQ(m_records->config.entries[3].ports, "900");
    dialog.ControlAs<QCheckBox>(kPanelEnableBase + 3)->click();
    EXPECT_EQ(Value(m_records->config.entries[3].enable), 1);

    QTest::keyClick(&dialog, Qt::Key_Escape);
  });

  PanelConfig reread{};
  LoadPanelConfig(reread);
  EXPECT_STREQ(reread.entries[3].address, "panel4");
  EXPECT_EQ(reread.entries[3].enable, 1);
  EXPECT_EQ(SlotPort(reread.entries[3], 0), 900u);
  EXPECT_STREQ(m_records->config.entries[3].address, "panel4");
  EXPECT_EQ(SlotPort(m_records->config.entries[3], 0), 900u) << "slots rebuilt by the reload";
  EXPECT_TRUE(m_dialog->IsTimerActive(kLinkTimerId));
  EXPECT_EQ(m_records->link.ResolverState(), ResolverControl::Run);
}

// A new operator finds the configuration from the keyboard too: F2 opens it
// directly, and the menu's last item shows that key.
TEST_F(CfgDlgTest, F2OpensTheConfiguration) {
  StartDialog();
  m_dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
  RunConfigurationWith([](CfgDlg& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
                       [this] { QTest::keyClick(m_dialog.get(), Qt::Key_F2); });
}

// Opening and closing without a change still writes KelvoTCP.cfg.
TEST_F(CfgDlgTest, ClosingWritesTheFileEvenWithoutChanges) {
  StartDialog();
  ASSERT_FALSE(QFile::exists(kPanelConfigFileName));
  RunConfigurationWith([&](CfgDlg& dialog) {
    // The close box ends it as Esc does.
    dialog.close();
  });
  EXPECT_EQ(QFile(kPanelConfigFileName).size(), static_cast<qint64>(kPanelConfigSize));
}

// While the dialog is open the link stands still: resolver held, no link
// check, every connection closed and no packet reaching a panel, while the
// clock texts keep running. Afterwards the link rebuilds; clearing the second
// row's address drops its panel from the level and from the status text.
TEST_F(CfgDlgTest, LinkStandsStillWhileOpenAndRebuildsAfter) {
  TestPanelServer first;
  TestPanelServer second;
  ASSERT_TRUE(first.Listen());
  ASSERT_TRUE(second.Listen());
  WritePanelConfig({{0, "127.0.0.1", std::to_string(first.Port())},
                    {1, "127.0.0.1", std::to_string(second.Port())}});
  StartDialog();
  ASSERT_TRUE(WaitForLevel(LinkLevel::Full));
  QTest::mouseClick(m_dialog->ControlAs<QWidget>(kStart), Qt::LeftButton);
  const int acceptedFirst = first.AcceptedCount();
  const int acceptedSecond = second.AcceptedCount();

  RunConfigurationWith([&](CfgDlg& dialog) {
    EXPECT_EQ(m_records->link.ResolverState(), ResolverControl::Hold);
    EXPECT_FALSE(m_dialog->IsTimerActive(kLinkTimerId));
    EXPECT_TRUE(m_dialog->IsTimerActive(kDisplayTimerId));
    EXPECT_TRUE(QTest::qWaitFor([&] {
      first.ReadAvailable();
      second.ReadAvailable();
      return first.OpenConnectionCount() == 0 && second.OpenConnectionCount() == 0;
    }));
    const std::size_t bytesFirst = first.TotalBytesReceived();
    const std::size_t bytesSecond = second.TotalBytesReceived();

    // Several display ticks pass, each with its send, while the clock moves.
    m_clock.Advance(17);
    EXPECT_TRUE(QTest::qWaitFor([&] { return SmallClock().endsWith(QStringLiteral(":17")); }));
    m_clock.Advance(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return SmallClock().endsWith(QStringLiteral(":18")); }));
    first.ReadAvailable();
    second.ReadAvailable();
    EXPECT_EQ(first.TotalBytesReceived(), bytesFirst);
    EXPECT_EQ(second.TotalBytesReceived(), bytesSecond);
    EXPECT_EQ(first.AcceptedCount(), acceptedFirst) << "a connection was attempted";
    EXPECT_EQ(second.AcceptedCount(), acceptedSecond) << "a connection was attempted";

    dialog.ControlAs<QLineEdit>(kPanelAddressBase + 1)->clear();
    EXPECT_EQ(Value(m_records->config.entries[1].address)[0], '\0');
    QTest::keyClick(&dialog, Qt::Key_Return);  // the default button, OK
  });

  ASSERT_TRUE(QTest::qWaitFor([&] { return first.AcceptedCount() > acceptedFirst; }, 10000))
      << "the link did not rebuild";
  ASSERT_TRUE(QTest::qWaitFor([&] { return m_records->link.ComputeLinkLevel() == LinkLevel::Full; },
                              10000));
  EXPECT_EQ(second.AcceptedCount(), acceptedSecond);
  EXPECT_EQ(m_dialog->StatusTipText(),
            QStringLiteral("127.0.0.1:%1  * OK connected *").arg(first.Port()));
}

// A configuration that cannot be saved is reported only once the link runs
// again: while the box waits for an answer, the panels are fed.
TEST_F(CfgDlgTest, FailedSaveIsReportedWithThePanelsFed) {
  TestPanelServer panel;
  ASSERT_TRUE(panel.Listen());
  WritePanelConfig({{0, "127.0.0.1", std::to_string(panel.Port())}});
  StartDialog();
  ASSERT_TRUE(WaitForLevel(LinkLevel::Full));
  const int accepted = panel.AcceptedCount();

  FileSizeLimit full(500);  // the 1113-byte configuration does not fit
  bool fedWhileAsking = false;
  QString shown;
  MessageBoxAnswerer answer([&](QMessageBox* box) {
    shown = box->text();
    fedWhileAsking = QTest::qWaitFor(
        [&] {
          panel.ReadAvailable();
          return panel.AcceptedCount() > accepted &&
                 panel.Received(panel.AcceptedCount() - 1).size() >= 2 * kStatePacketSize;
        },
        10000);
    box->button(QMessageBox::Ok)->click();
  });
  RunConfigurationWith([](CfgDlg& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
  full.Lift();
  ASSERT_TRUE(answer.Answered());
  EXPECT_TRUE(shown.startsWith(QStringLiteral("The panel configuration could not be saved")));
  EXPECT_TRUE(fedWhileAsking) << "no packet reached the panel while the box was up";
}

}  // namespace
