#include "app/panel_view_window.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/dialog_resources.h"
#include "emulator/panel_display.h"
#include "panel/panel_link.h"
#include "tests/support/gui_input.h"

namespace {

using namespace app_test;
using namespace KelvoIds;

constexpr int kWaitMs = 10000;

class PanelViewTest : public MainDialogTest {
 protected:
  // The program with one loopback panel, connected.
  void StartWithPanel() {
    ASSERT_TRUE(m_panel.Listen());
    WritePanelConfig({{0, "127.0.0.1", std::to_string(m_panel.Port())}});
    StartDialog();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_records->link.ShownLevel() == LinkLevel::Full; }, kWaitMs));
  }

  // Opens the view as the operator does, from the window menu.
  PanelViewWindow* OpenView() {
    for (QAction* action : CKelvoDlgTestApi::WindowMenu(*m_dialog)->actions())
      if (action->text() == QStringLiteral("Panel view")) action->trigger();
    const auto views = m_dialog->findChildren<PanelViewWindow*>();
    return views.size() == 1 && views[0]->isVisible() ? views[0] : nullptr;
  }

  // What the loopback panel makes of the last packet it received.
  std::optional<PanelTexts> PanelShows() {
    const auto packets = Packets(m_panel, 0);
    if (packets.empty()) return std::nullopt;
    PacketBytes bytes;
    std::copy(packets.back().begin(), packets.back().end(), bytes.begin());
    return MakePanelTexts(DecodePacket(bytes));
  }

  // Waits until the panel's last packet shows score 1 as `score`.
  bool WaitForPanelScore(const QString& score) {
    return QTest::qWaitFor(
        [&] {
          const auto shown = PanelShows();
          return shown && shown->score1 == score;
        },
        kWaitMs);
  }

  void TypeInto(int id, const QString& text) {
    auto* field = m_dialog->ControlAs<QLineEdit>(id);
    field->setFocus();
    field->selectAll();
    TypeText(field, text);
  }

  TestPanelServer m_panel;
};

// After edits of both names, a score and a clock start, the view shows just
// what the loopback panel got: the same names, scores and clock.
TEST_F(PanelViewTest, ShowsWhatThePanelGets) {
  StartWithPanel();
  PanelViewWindow* view = OpenView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(ShowActive(m_dialog.get()));

  TypeInto(kTeam1, QString::fromUtf8("Domácí"));
  TypeInto(kTeam2, QString::fromUtf8("Hosté"));
  TypeInto(kScore1, QStringLiteral("3"));
  QTest::mouseClick(m_dialog->ControlAs<QPushButton>(kStart), Qt::LeftButton);
  m_clock.Advance(65);
  CKelvoDlgTestApi::Tick(*m_dialog);

  PanelTexts expected;
  expected.team1 = QString::fromUtf8("Domácí");
  expected.team2 = QString::fromUtf8("Hosté");
  expected.score1 = QStringLiteral("3");
  expected.score2 = QStringLiteral("0");
  expected.clock = QStringLiteral("00:01:05");
  expected.running = true;
  // The clock source stands still, so every later packet is the same.
  ASSERT_TRUE(QTest::qWaitFor([&] { return PanelShows() == expected; }, kWaitMs))
      << qPrintable(PanelShows() ? PanelShows()->clock : QStringLiteral("no packet"));
  EXPECT_EQ(view->Display().Texts(), expected);
}

// A closed view leaves the broadcast alone (no observer on the link) and
// shows nothing new; opened again it is the same window, shows the last
// packet sent at once and follows every broadcast again. It lets go of the
// link when the main window goes.
TEST_F(PanelViewTest, ClosesAndReopens) {
  StartWithPanel();
  PanelViewWindow* view = OpenView();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(m_records->link.HasPacketObserver());
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->Display().Texts().has_value(); }, kWaitMs));
  EXPECT_EQ(view->Display().Texts()->score1, QStringLiteral("0"));

  view->close();
  EXPECT_FALSE(m_records->link.HasPacketObserver());
  TypeInto(kScore1, QStringLiteral("9"));
  CKelvoDlgTestApi::Tick(*m_dialog);
  ASSERT_TRUE(WaitForPanelScore(QStringLiteral("9")));
  EXPECT_EQ(view->Display().Texts()->score1, QStringLiteral("0"));

  EXPECT_EQ(OpenView(), view);
  EXPECT_TRUE(m_records->link.HasPacketObserver());
  EXPECT_EQ(view->Display().Texts()->score1, QStringLiteral("9"));
  TypeInto(kScore1, QStringLiteral("5"));
  CKelvoDlgTestApi::Tick(*m_dialog);
  EXPECT_EQ(view->Display().Texts()->score1, QStringLiteral("5"));
  ASSERT_TRUE(WaitForPanelScore(QStringLiteral("5")));
  EXPECT_EQ(PanelShows(), view->Display().Texts());

  m_dialog.reset();
  EXPECT_FALSE(m_records->link.HasPacketObserver());
}

}  // namespace
