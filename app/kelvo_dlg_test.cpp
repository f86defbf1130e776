#include "app/kelvo_dlg.h"

#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/dialog_resources.h"
#include "app/kelvo_records.h"
#include "app/keys_dialog.h"
#include "app/tick_schedule.h"
#include "feed/live_feed.h"
#include "match/match_file.h"
#include "panel/panel_link.h"

namespace {

using namespace app_test;
using namespace KelvoIds;
using namespace std::chrono_literals;

class KelvoDlgTest : public MainDialogTest {
 protected:
  // One panel on row 0 with the given servers' ports, connected.
  void ConnectPanels(std::vector<TestPanelServer*> servers) {
    std::string ports;
    for (TestPanelServer* s : servers) {
      ASSERT_TRUE(s->Listen());
      if (!ports.empty()) ports += ',';
      ports += std::to_string(s->Port());
    }
    WritePanelConfig({{0, "127.0.0.1", ports}});
    StartDialog();
    ASSERT_TRUE(WaitForLevel(LinkLevel::Full));
  }

  bool WaitForLevel(LinkLevel level) {
    return QTest::qWaitFor([&] { return m_records->link.ShownLevel() == level; }, 10000);
  }

  template <typename T>
  T* Control(int id) {
    return m_dialog->ControlAs<T>(id);
  }

  // Where a key goes: the focus widget, or the window when nothing has the focus.
  QWidget* KeyTarget() {
    QWidget* focused = QApplication::focusWidget();
    return focused != nullptr ? focused : m_dialog.get();
  }

  QString Text(int id) { return Control<QWidget>(id)->property("text").toString(); }

  // Keeps the periodic send out of the way, so that only commands send.
  void StopPeriodicSend() { m_dialog->KillTimer(kDisplayTimerId); }

  // Waits for the panel to hold `count` packets on its first connection.
  bool WaitForPackets(TestPanelServer& panel, std::size_t count) {
    return QTest::qWaitFor([&] { return Packets(panel, 0).size() >= count; }, 10000);
  }

  // A send of the state as it stands, to mark "everything before has arrived".
  void SendMarker() { m_records->link.BroadcastState(); }
};

// Right after a start without files: the stopped state's controls, format
// "HH:MM:SS", entries 0, and the clock texts replaced at the first tick.
TEST_F(KelvoDlgTest, StartsStoppedWithDefaults) {
  StartDialog();
  EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Kelvo & score"));
  EXPECT_EQ(Control<QComboBox>(kTimeFormat)->count(), 4);
  EXPECT_EQ(Control<QComboBox>(kTimeFormat)->currentText(), QStringLiteral("HH:MM:SS"));
  EXPECT_EQ(Control<QComboBox>(kTimeFormat)->itemText(3), QStringLiteral("MM' (' flash)"));
  for (int id : {kHours, kMinutes, kSeconds, kScore1, kScore2})
    EXPECT_EQ(Text(id), QStringLiteral("0")) << id;
  EXPECT_TRUE(QTest::qWaitFor([&] { return Text(kSmallClock) == QStringLiteral("00:00:00"); }));
  EXPECT_EQ(Text(kLargeClock), QStringLiteral("00:00:00"));

  // The large clock text: bold, with a character cell (ascent + descent) of
  // 40 pixels at most and no smaller than it must be, centred like the small one.
  QFont font = Control<QLabel>(kLargeClock)->font();
  const QFontMetrics metrics(font);
  EXPECT_LE(metrics.ascent() + metrics.descent(), 40);
  EXPECT_EQ(font.weight(), QFont::Bold);
  font.setPixelSize(font.pixelSize() + 1);
  EXPECT_GT(QFontMetrics(font).ascent() + QFontMetrics(font).descent(), 40);
  EXPECT_TRUE(Control<QLabel>(kLargeClock)->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(Control<QLabel>(kSmallClock)->alignment() & Qt::AlignHCenter);
  EXPECT_FALSE(m_dialog->windowIcon().isNull());
}

// The enabling table: what each state leaves usable.
TEST_F(KelvoDlgTest, EnablingFollowsTheRunFlag) {
  StartDialog();
  struct Row {
    int id;
    bool stopped;
    bool running;
  };
  const Row table[] = {
      {kStart, true, false},      {kPause, false, true}, {kReset, true, false},
      {kTimeFormat, true, false}, {kHours, true, false}, {kMinutes, true, false},
      {kSeconds, true, false},    {kSet, true, false},   {kTeam1, true, false},
      {kTeam2, true, false},      {kScore1, true, true}, {kScore2, true, true},
      {kStatusIcon, true, true},
  };
  auto check = [&](bool running) {
    for (const Row& row : table)
      EXPECT_EQ(Control<QWidget>(row.id)->isEnabled(), running ? row.running : row.stopped)
          << "control " << row.id << (running ? " running" : " stopped");
  };
  check(false);
  QTest::mouseClick(Control<QPushButton>(kStart), Qt::LeftButton);
  EXPECT_EQ(Value(m_records->match.runFlag), 1);
  check(true);
  QTest::mouseClick(Control<QPushButton>(kPause), Qt::LeftButton);
  EXPECT_EQ(Value(m_records->match.runFlag), 0);
  check(false);
}

// With the keyboard alone: Space on Start, then on Pause, each followed by a
// digit. The focus goes to the button that takes over and never into a field,
// so no key after a command changes the board.
TEST_F(KelvoDlgTest, FocusFollowsTheClockButtonsNeverIntoAField) {
  StartDialog();
  m_dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
  Control<QWidget>(kStart)->setFocus();
  struct Step {
    int runFlag;
    int focusId;
  };
  for (const Step& step : {Step{1, kPause}, Step{0, kStart}, Step{1, kPause}}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(Value(m_records->match.runFlag), step.runFlag);
    EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>(step.focusId)) << step.focusId;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
    EXPECT_EQ(Value(m_records->match.score1), 0);
    EXPECT_EQ(Text(kScore1), QStringLiteral("0"));
  }

  // A Reset leaves the clock stopped: Start takes the focus.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  Control<QWidget>(kReset)->setFocus();
  MessageBoxAnswerer answer(MessageBoxAnswerer::How::ClickOk);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  ASSERT_TRUE(answer.Answered());
  EXPECT_EQ(m_dialog->focusWidget(), Control<QWidget>(kStart));

  // From a name field, a mouse on Start still ends with the focus on Pause.
  Control<QWidget>(kTeam1)->setFocus();
  Control<QPushButton>(kStart)->click();
  EXPECT_EQ(m_dialog->focusWidget(), Control<QWidget>(kPause));
}

// A save that fails at a confirmed close asks what to do: Retry saves once the
// disk takes it, Cancel keeps the program running with nothing lost, and
// "Close without saving" ends it without a file.
TEST_F(KelvoDlgTest, FailedSaveAtCloseOffersRetryCancelAndClose) {
  enum class Choice { Retry, Cancel, Discard };
  for (Choice choice : {Choice::Retry, Choice::Cancel, Choice::Discard}) {
    SCOPED_TRACE(static_cast<int>(choice));
    QFile::remove(kMatchStateFileName);
    StartDialog();
    QTest::keyClicks(Control<QLineEdit>(kTeam1), "Lions");
    FileSizeLimit full(100);  // the 140-byte record does not fit
    QString shown;
    bool defaultIsRetry = false;
    // The close prompt first, then the failure box.
    MessageBoxAnswerer answer(
        [&](QMessageBox* box) {
          if (box->text() == QStringLiteral("Close Kelvo ?")) {
            box->button(QMessageBox::Ok)->click();
            return;
          }
          shown = box->text();
          defaultIsRetry = box->defaultButton() == box->button(QMessageBox::Retry);
          switch (choice) {
            case Choice::Retry:
              full.Lift();
              box->button(QMessageBox::Retry)->click();
              break;
            case Choice::Cancel:
              box->button(QMessageBox::Cancel)->click();
              break;
            case Choice::Discard:
              for (QAbstractButton* b : box->buttons())
                if (b->text() == QStringLiteral("Close without saving")) b->click();
              break;
          }
        },
        MessageBoxAnswerer::Which::EveryBox);
    m_dialog->close();
    full.Lift();
    EXPECT_EQ(shown, QStringLiteral("The match state could not be saved in KelvoSC.cfg."));
    EXPECT_TRUE(defaultIsRetry);
    EXPECT_EQ(m_dialog->isVisible(), choice == Choice::Cancel);
    MatchState saved{};
    LoadMatchState(saved);
    EXPECT_EQ(TeamName(saved.team1) == "Lions", choice == Choice::Retry);
    StopDialog();
  }
}

// The road of one edit: a digit typed into team 1's score is in the match
// state at once and in the next packet the panel receives.
TEST_F(KelvoDlgTest, ScoreEditReachesThePanelWithTheNextTick) {
  TestPanelServer panel;
  ConnectPanels({&panel});
  ASSERT_TRUE(WaitForPackets(panel, 1));

  auto* score = Control<QLineEdit>(kScore1);
  score->selectAll();
  QTest::keyClicks(score, "7");
  EXPECT_EQ(Value(m_records->match.score1), 7);

  const std::size_t before = Packets(panel, 0).size();
  ASSERT_TRUE(WaitForPackets(panel, before + 1));
  EXPECT_EQ(Int32At(Packets(panel, 0)[before], kPacketScore1), 7);
}

// A score can be changed while the clock runs.
TEST_F(KelvoDlgTest, ScoreEditableWhileRunning) {
  StartDialog();
  QTest::mouseClick(Control<QPushButton>(kStart), Qt::LeftButton);
  auto* score = Control<QLineEdit>(kScore2);
  score->selectAll();
  QTest::keyClicks(score, "12");
  EXPECT_EQ(Value(m_records->match.score2), 12);
}

// Start sends the same running state twice, Pause once; Reset and Set send
// once after OK and nothing after Cancel.
TEST_F(KelvoDlgTest, CommandsSendInTheirOrder) {
  TestPanelServer panel;
  ConnectPanels({&panel});
  StopPeriodicSend();
  SendMarker();
  ASSERT_TRUE(WaitForPackets(panel, 1));
  std::size_t seen = Packets(panel, 0).size();

  QTest::mouseClick(Control<QPushButton>(kStart), Qt::LeftButton);
  ASSERT_TRUE(WaitForPackets(panel, seen + 2));
  SendMarker();
  ASSERT_TRUE(WaitForPackets(panel, seen + 3));
  auto packets = Packets(panel, 0);
  ASSERT_EQ(packets.size(), seen + 3) << "Start must send exactly twice";
  EXPECT_EQ(packets[seen], packets[seen + 1]);
  EXPECT_EQ(Int32At(packets[seen], kPacketRunFlag), 1);
  seen = packets.size();

  m_clock.Advance(90);
  QTest::mouseClick(Control<QPushButton>(kPause), Qt::LeftButton);
  SendMarker();
  ASSERT_TRUE(WaitForPackets(panel, seen + 2));
  packets = Packets(panel, 0);
  ASSERT_EQ(packets.size(), seen + 2) << "Pause must send once";
  EXPECT_EQ(Int32At(packets[seen], kPacketRunFlag), 0);
  seen = packets.size();

  struct Case {
    int button;
    MessageBoxAnswerer::How how;
    std::size_t sends;
  };
  const Case cases[] = {
      {kReset, MessageBoxAnswerer::How::ClickCancel, 0},
      {kSet, MessageBoxAnswerer::How::ClickCancel, 0},
      {kReset, MessageBoxAnswerer::How::ClickOk, 1},
      {kSet, MessageBoxAnswerer::How::ClickOk, 1},
  };
  for (const Case& c : cases) {
    MessageBoxAnswerer answer(c.how);
    QTest::mouseClick(Control<QPushButton>(c.button), Qt::LeftButton);
    ASSERT_TRUE(answer.Answered()) << c.button;
    SendMarker();
    ASSERT_TRUE(WaitForPackets(panel, seen + c.sends + 1));
    EXPECT_EQ(Packets(panel, 0).size(), seen + c.sends + 1) << "button " << c.button;
    seen = Packets(panel, 0).size();
  }
}

// Reset and Set ask with the warning icon, OK as the default button, and
// change nothing when cancelled.
TEST_F(KelvoDlgTest, ResetAndSetAskFirst) {
  StartDialog();
  m_records->match.elapsedSeconds = 100;
  {
    MessageBoxAnswerer answer(MessageBoxAnswerer::How::ClickCancel);
    QTest::mouseClick(Control<QPushButton>(kReset), Qt::LeftButton);
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(answer.Last().text, QStringLiteral("Reset Kelvo ?"));
    EXPECT_EQ(answer.Last().title, QStringLiteral("Kelvo"));
    EXPECT_EQ(answer.Last().icon, QMessageBox::Warning);
    EXPECT_TRUE(answer.Last().okIsDefault);
    EXPECT_TRUE(answer.Last().hasCancel);
    EXPECT_EQ(Value(m_records->match.elapsedSeconds), 100);
  }
  {
    MessageBoxAnswerer answer(MessageBoxAnswerer::How::ClickOk);
    QTest::mouseClick(Control<QPushButton>(kReset), Qt::LeftButton);
    EXPECT_EQ(Value(m_records->match.elapsedSeconds), 0);
  }
}

// The Set question prints each entry with at least two digits, three where
// the value needs them, and OK sets exactly those values.
TEST_F(KelvoDlgTest, SetQuestionShowsTheEntries) {
  StartDialog();
  struct Case {
    const char* hours;
    const char* minutes;
    const char* seconds;
    const char* question;
    int64_t elapsed;
  };
  const Case cases[] = {
      {"23", "999", "999", "Set Kelvo to 23:999:999 ?", 23 * 3600 + 999 * 60 + 999},
      {"1", "2", "3", "Set Kelvo to 01:02:03 ?", 3723},
      {"0", "0", "0", "Set Kelvo to 00:00:00 ?", 0},
  };
  for (const Case& c : cases) {
    const std::pair<int, const char*> entries[] = {
        {kHours, c.hours}, {kMinutes, c.minutes}, {kSeconds, c.seconds}};
    for (const auto& [id, text] : entries) {
      auto* edit = Control<QLineEdit>(id);
      edit->selectAll();
      QTest::keyClicks(edit, text);
    }
    MessageBoxAnswerer answer(MessageBoxAnswerer::How::ClickOk);
    QTest::mouseClick(Control<QPushButton>(kSet), Qt::LeftButton);
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(answer.Last().text, QString::fromLatin1(c.question));
    EXPECT_EQ(answer.Last().icon, QMessageBox::Warning);
    EXPECT_EQ(Value(m_records->match.elapsedSeconds), c.elapsed) << c.question;
  }
}

// The title and icon follow the link level: none without a configuration,
// full with every slot connected, partial when a panel port closes, and full
// again when it is back.
TEST_F(KelvoDlgTest, TitleAndIconFollowTheLinkLevel) {
  TestPanelServer first;
  TestPanelServer second;
  ConnectPanels({&first, &second});
  EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Kelvo & score (full connected)"));
  EXPECT_EQ(CKelvoDlgTestApi::LinkIconId(*m_dialog), kLinkFullIcon);

  const uint16_t port = second.Port();
  second.StopListening();
  second.CloseConnections();
  ASSERT_TRUE(WaitForLevel(LinkLevel::Partial));
  EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Kelvo & score (partially connected)"));
  EXPECT_EQ(CKelvoDlgTestApi::LinkIconId(*m_dialog), kLinkNotFullIcon);

  ASSERT_TRUE(second.Listen(port));
  ASSERT_TRUE(WaitForLevel(LinkLevel::Full));
  EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Kelvo & score (full connected)"));
  EXPECT_EQ(CKelvoDlgTestApi::LinkIconId(*m_dialog), kLinkFullIcon);
}

// The panel is connected and fed with the link check stopped from the start:
// the first connect does not wait for the check's first 500 ms.
TEST_F(KelvoDlgTest, FirstConnectComesBeforeTheFirstLinkCheck) {
  TestPanelServer panel;
  ASSERT_TRUE(panel.Listen());
  WritePanelConfig({{0, "127.0.0.1", std::to_string(panel.Port())}});
  StartDialog();
  m_dialog->KillTimer(kLinkTimerId);
  ASSERT_TRUE(WaitForPackets(panel, 1));
  EXPECT_EQ(panel.AcceptedCount(), 1);
  EXPECT_EQ(m_records->link.CurrentLevel(), LinkLevel::None);  // no check has run
}

// Each status icon is loaded once: switching levels back and forth shows the
// same image for each icon every time instead of building a new one.
TEST_F(KelvoDlgTest, StatusIconsAreLoadedOnce) {
  StartDialog();
  auto* label = Control<QLabel>(kStatusIcon);
  std::set<qint64> images;
  for (int change = 0; change < 100; ++change) {
    m_dialog->ShowLinkLevel(change % 2 == 0 ? LinkLevel::Full : LinkLevel::Partial);
    ASSERT_FALSE(label->pixmap().isNull());
    images.insert(label->pixmap().cacheKey());
  }
  EXPECT_EQ(images.size(), 2u);
}

// Without KelvoTCP.cfg nothing is configured: the title and icon stay those
// of the template, and the status icon has no text to show.
TEST_F(KelvoDlgTest, NoConfigurationLeavesTitleAlone) {
  StartDialog();
  // Two link checks.
  QTest::qWait(2 * kLinkTimerMs + 100);
  EXPECT_EQ(m_records->link.CurrentLevel(), LinkLevel::None);
  EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Kelvo & score"));
  EXPECT_EQ(CKelvoDlgTestApi::LinkIconId(*m_dialog), kLinkNotFullIcon);
  EXPECT_TRUE(m_dialog->StatusTipText().isEmpty());
  EXPECT_TRUE(CKelvoDlgTestApi::StatusText(*m_dialog).empty());
}

// The status icon's tip lists every configured socket on a line of its own;
// no other control shows a tip.
TEST_F(KelvoDlgTest, StatusTipListsTheSockets) {
  TestPanelServer first;
  TestPanelServer second;
  ConnectPanels({&first, &second});
  const QString expected =
      QStringLiteral("127.0.0.1:%1  * OK connected *\n127.0.0.1:%2  * OK connected *")
          .arg(first.Port())
          .arg(second.Port());

  auto* icon = Control<QLabel>(kStatusIcon);
  QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), icon->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(icon, &hover);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), expected);
  EXPECT_EQ(CKelvoDlgTestApi::StatusText(*m_dialog),
            "127.0.0.1:" + std::to_string(first.Port()) + "  * OK connected *\r\n127.0.0.1:" +
                std::to_string(second.Port()) + "  * OK connected *");

  QToolTip::hideText();
  ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
  for (int id : {kStart, kScore1, kTimeFormat, kLargeClock}) {
    QWidget* control = Control<QWidget>(id);
    QHelpEvent other(QEvent::ToolTip, QPoint(2, 2), control->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(control, &other);
    EXPECT_FALSE(QToolTip::isVisible()) << "tip on control " << id;
  }
}

// The window menu ends with a separator and "Configuration" (command 16,
// shortcut F2); a right click on the background and a click on the status
// icon open it.
TEST_F(KelvoDlgTest, WindowMenuOffersTheConfiguration) {
  StartDialog();
  QMenu* menu = CKelvoDlgTestApi::WindowMenu(*m_dialog);
  ASSERT_NE(menu, nullptr);
  const QList<QAction*> actions = menu->actions();
  ASSERT_GE(actions.size(), 2);
  EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
  EXPECT_EQ(actions.back()->text(), QStringLiteral("Configuration"));
  EXPECT_EQ(actions.back()->shortcut(), QKeySequence(Qt::Key_F2));

  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5),
                               m_dialog->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(m_dialog.get(), &rightClick);
  EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
  menu->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));

  QTest::mouseClick(Control<QLabel>(kStatusIcon), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
  menu->close();
}

// Enter does not end the program; Esc brings the close prompt, and Enter on
// it (OK is the default) closes with the save.
TEST_F(KelvoDlgTest, EnterKeepsRunningEscThenEnterSavesAndCloses) {
  StartDialog();
  QTest::keyClick(Control<QLineEdit>(kTeam1), Qt::Key_Return);
  QTest::keyClick(m_dialog.get(), Qt::Key_Enter);
  EXPECT_TRUE(m_dialog->isVisible());
  EXPECT_FALSE(QFile::exists(kMatchStateFileName));

  MessageBoxAnswerer answer(MessageBoxAnswerer::How::PressEnter);
  QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
  ASSERT_TRUE(answer.Answered());
  EXPECT_EQ(answer.Last().text, QStringLiteral("Close Kelvo ?"));
  EXPECT_EQ(answer.Last().icon, QMessageBox::Question);
  EXPECT_TRUE(answer.Last().okIsDefault);
  EXPECT_FALSE(m_dialog->isVisible());
  EXPECT_EQ(QFile(kMatchStateFileName).size(), static_cast<qint64>(kMatchStateSize));
}

// Cancel at the close prompt keeps the program running and saves nothing; OK
// saves the state with the run flag as it stood, and the next start shows the
// clock stopped at the saved time.
TEST_F(KelvoDlgTest, CloseSavesAndTheNextStartShowsTheClockStopped) {
  StartDialog();
  auto* team = Control<QLineEdit>(kTeam1);
  QTest::keyClicks(team, "Lions");
  QTest::mouseClick(Control<QPushButton>(kStart), Qt::LeftButton);
  m_clock.Advance(65);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Text(kSmallClock) == QStringLiteral("00:01:05"); }));

  {
    MessageBoxAnswerer answer(MessageBoxAnswerer::How::ClickCancel);
    m_dialog->close();
    ASSERT_TRUE(answer.Answered());
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_FALSE(QFile::exists(kMatchStateFileName));
  }
  {
    MessageBoxAnswerer answer(MessageBoxAnswerer::How::ClickOk);
    m_dialog->close();
    ASSERT_TRUE(answer.Answered());
    EXPECT_FALSE(m_dialog->isVisible());
  }
  MatchState saved{};
  LoadMatchState(saved);  // forces the run flag to 0; read it raw as well
  QFile file(kMatchStateFileName);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray image = file.readAll();
  ASSERT_EQ(image.size(), static_cast<qsizetype>(kMatchStateSize));
  int32_t runFlag;
  std::memcpy(&runFlag, image.constData(), sizeof runFlag);
  EXPECT_EQ(runFlag, 1);
  EXPECT_EQ(TeamName(saved.team1), "Lions");
  EXPECT_EQ(Value(saved.elapsedSeconds), 65);

  StopDialog();
  m_clock.Advance(600);
  StartDialog();
  EXPECT_EQ(Value(m_records->match.runFlag), 0);
  EXPECT_TRUE(Control<QPushButton>(kStart)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(kPause)->isEnabled());
  EXPECT_EQ(Text(kTeam1), QStringLiteral("Lions"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Text(kSmallClock) == QStringLiteral("00:01:05"); }));
  m_clock.Advance(5);
  QTest::qWait(3 * kDisplayTimerMs);
  EXPECT_EQ(Text(kSmallClock), QStringLiteral("00:01:05"));
}

// The clock texts keep running behind an open prompt.
TEST_F(KelvoDlgTest, ClockRunsBehindAPrompt) {
  StartDialog();
  QTest::mouseClick(Control<QPushButton>(kStart), Qt::LeftButton);
  bool changed = false;
  MessageBoxAnswerer answer([&](QMessageBox* box) {
    m_clock.Advance(42);
    changed = QTest::qWaitFor([&] { return Text(kSmallClock) == QStringLiteral("00:00:42"); });
    box->button(QMessageBox::Cancel)->click();
  });
  m_dialog->close();
  ASSERT_TRUE(answer.Answered());
  EXPECT_TRUE(changed);
  EXPECT_TRUE(m_dialog->isVisible());
}

// A termination request while a prompt is open answers it with Cancel, saves
// the match state and ends the dialog.
TEST_F(KelvoDlgTest, TerminationRequestEndsBehindAPrompt) {
  StartDialog();
  m_records->match.elapsedSeconds = 300;
  MessageBoxAnswerer answer([&](QMessageBox*) { m_dialog->EndOnRequest(); });
  QTest::mouseClick(Control<QPushButton>(kReset), Qt::LeftButton);
  ASSERT_TRUE(answer.Answered());
  EXPECT_FALSE(m_dialog->isVisible());
  EXPECT_EQ(Value(m_records->match.elapsedSeconds), 300) << "the Reset prompt counts as cancelled";
  MatchState saved{};
  LoadMatchState(saved);
  EXPECT_EQ(Value(saved.elapsedSeconds), 300);
}

// Each match-day key acts with the focus in any kind of field and never types
// into it: a name, a score, a time entry, the format list and a button.
TEST_F(KelvoDlgTest, KeysWorkWhereverTheFocusIs) {
  StartDialog();
  m_dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
  struct Key {
    Qt::Key key;
    int team;
    int delta;
  };
  const Key scoreKeys[] = {{Qt::Key_F6, 1, 1},
                           {Qt::Key_F8, 2, 1},
                           {Qt::Key_F6, 1, 1},
                           {Qt::Key_F7, 1, -1},
                           {Qt::Key_F9, 2, -1}};
  for (int fieldId : {kTeam1, kScore1, kScore2, kMinutes, kTimeFormat, kReset}) {
    SCOPED_TRACE(fieldId);
    QWidget* field = Control<QWidget>(fieldId);
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    for (const Key& k : scoreKeys) {
      const int32_t before = k.team == 1 ? m_records->match.score1 : m_records->match.score2;
      const QString fieldText = Text(fieldId);
      QTest::keyClick(field, k.key);
      const int32_t after = k.team == 1 ? m_records->match.score1 : m_records->match.score2;
      EXPECT_EQ(after, before + k.delta) << k.key;
      EXPECT_EQ(Text(k.team == 1 ? kScore1 : kScore2), QString::number(after));
      if (fieldId != kScore1 && fieldId != kScore2) {
        EXPECT_EQ(Text(fieldId), fieldText);
      }
      EXPECT_EQ(QApplication::focusWidget(), field);
    }
    // F5 starts as the Start button does (the focus leaves a field that the
    // running clock disables), and pauses again.
    QTest::keyClick(field, Qt::Key_F5);
    EXPECT_EQ(Value(m_records->match.runFlag), 1);
    EXPECT_TRUE(Control<QWidget>(kPause)->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    EXPECT_EQ(Value(m_records->match.runFlag), 0);
  }
  EXPECT_EQ(Text(kTeam1), QString());
  EXPECT_EQ(Text(kMinutes), QStringLiteral("0"));
}

// A score key or button goes no further than the field takes: no negative
// score at 0, nothing past the largest number; the clock key does nothing
// while its buttons are disabled.
TEST_F(KelvoDlgTest, KeysStayWithinWhatTheControlsAccept) {
  StartDialog();
  m_dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
  Control<QWidget>(kTeam2)->setFocus();
  struct Case {
    int32_t score;
    Qt::Key key;
    int button;  // the score button doing the same
    int32_t expected;
  };
  const int32_t max = std::numeric_limits<int32_t>::max();
  const Case cases[] = {
      {0, Qt::Key_F7, 0, 0},
      {1, Qt::Key_F7, 0, 0},
      {max, Qt::Key_F6, 1, max},
      {max - 1, Qt::Key_F6, 1, max},
  };
  for (const Case& c : cases) {
    for (bool byButton : {false, true}) {
      m_records->match.score1 = c.score;
      m_dialog->Exchange(DdxSave::kToControls, kScore1);
      if (byButton)
        QTest::mouseClick(CKelvoDlgTestApi::ScoreButton(*m_dialog, c.button), Qt::LeftButton);
      else
        QTest::keyClick(QApplication::focusWidget(), c.key);
      EXPECT_EQ(Value(m_records->match.score1), c.expected) << c.score << " " << byButton;
      EXPECT_EQ(Text(kScore1), QString::number(c.expected));
    }
  }

  m_dialog->EnableItem(kStart, false);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
  EXPECT_EQ(Value(m_records->match.runFlag), 0);
}

// The score buttons sit inside the Score frame beside the fields without
// covering any control, never take the focus, name their key, and send the
// new score at once.
TEST_F(KelvoDlgTest, ScoreButtonsSendAtOnceAndLeaveTheFocus) {
  TestPanelServer panel;
  ConnectPanels({&panel});
  StopPeriodicSend();
  m_dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
  const QRect frame = m_dialog->DialogUnitsToPixels(QRect(5, 70, 295, 60));
  for (int index = 0; index < 4; ++index) {
    QPushButton* button = CKelvoDlgTestApi::ScoreButton(*m_dialog, index);
    EXPECT_TRUE(frame.contains(button->geometry())) << index;
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    for (QWidget* control : m_dialog->WindowOrder()) {
      if (!control->inherits("QGroupBox")) {
        EXPECT_FALSE(control->geometry().intersects(button->geometry())) << index;
      }
    }
  }
  EXPECT_EQ(CKelvoDlgTestApi::ScoreButton(*m_dialog, 1)->toolTip(),
            QStringLiteral("Team 1 +1 (F6)"));

  SendMarker();
  ASSERT_TRUE(WaitForPackets(panel, 1));
  std::size_t seen = Packets(panel, 0).size();
  auto* team = Control<QLineEdit>(kTeam1);
  team->setFocus();
  struct Click {
    int button;
    int32_t score1;
    int32_t score2;
  };
  for (const Click& c : {Click{1, 1, 0}, Click{3, 1, 1}, Click{3, 1, 2}, Click{0, 0, 2}}) {
    QTest::mouseClick(CKelvoDlgTestApi::ScoreButton(*m_dialog, c.button), Qt::LeftButton);
    ASSERT_TRUE(WaitForPackets(panel, seen + 1));
    const auto packets = Packets(panel, 0);
    ASSERT_EQ(packets.size(), seen + 1);
    EXPECT_EQ(Int32At(packets[seen], kPacketScore1), c.score1);
    EXPECT_EQ(Int32At(packets[seen], kPacketScore1 + 4), c.score2);
    seen = packets.size();
    EXPECT_EQ(QApplication::focusWidget(), team);
  }
}

// Undo and redo walk back and forth through clock commands and score changes
// (by key, by button and typed), each sending the restored state at once; an
// undone Pause brings back the running clock at the true match time. Ctrl+Z
// with the focus in a name field is the window's, not the field's.
TEST_F(KelvoDlgTest, UndoAndRedoRestoreTheMatchAndSendAtOnce) {
  TestPanelServer panel;
  ConnectPanels({&panel});
  StopPeriodicSend();
  m_dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
  auto* team = Control<QLineEdit>(kTeam1);
  QTest::keyClicks(team, "Lions");

  // Start, one minute, a goal by key, half a minute, Pause, Reset, a typed
  // score for team 2 (left for the name field), a goal by button.
  QTest::mouseClick(Control<QPushButton>(kStart), Qt::LeftButton);
  m_clock.Advance(60);
  CKelvoDlgTestApi::Tick(*m_dialog);
  QTest::keyClick(KeyTarget(), Qt::Key_F6);
  m_clock.Advance(30);
  CKelvoDlgTestApi::Tick(*m_dialog);
  QTest::mouseClick(Control<QPushButton>(kPause), Qt::LeftButton);
  {
    MessageBoxAnswerer answer(MessageBoxAnswerer::How::ClickOk);
    QTest::mouseClick(Control<QPushButton>(kReset), Qt::LeftButton);
    ASSERT_TRUE(answer.Answered());
  }
  // The Reset prompt had the activation.
  m_dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
  auto* score2 = Control<QLineEdit>(kScore2);
  score2->setFocus();
  score2->selectAll();
  QTest::keyClicks(score2, "7");
  team->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), team);
  QTest::mouseClick(CKelvoDlgTestApi::ScoreButton(*m_dialog, 3), Qt::LeftButton);
  m_clock.Advance(10);  // 100 s after the start

  SendMarker();
  ASSERT_TRUE(WaitForPackets(panel, 1));
  std::size_t seen = Packets(panel, 0).size();
  struct Step {
    QKeyCombination key;
    const char* undoText;  // the menu's text before the step
    int32_t runFlag;
    int64_t elapsed;
    int32_t score1;
    int32_t score2;
  };
  const Qt::Key z = Qt::Key_Z;
  const QKeyCombination undo = Qt::CTRL | z;
  const QKeyCombination redo = Qt::CTRL | Qt::SHIFT | z;
  const Step steps[] = {
      {undo, "Undo Team 2 +1", 0, 0, 1, 7},   {undo, "Undo Score 2", 0, 0, 1, 0},
      {undo, "Undo Reset", 0, 90, 1, 0},      {undo, "Undo Pause", 1, 100, 1, 0},
      {undo, "Undo Team 1 +1", 1, 100, 0, 0}, {undo, "Undo Start", 0, 0, 0, 0},
      {redo, "Undo", 1, 100, 0, 0},           {redo, "Undo Start", 1, 100, 1, 0},
      {redo, "Undo Team 1 +1", 0, 90, 1, 0},  {redo, "Undo Pause", 0, 0, 1, 0},
      {redo, "Undo Reset", 0, 0, 1, 7},       {redo, "Undo Score 2", 0, 0, 1, 8},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.undoText);
    EXPECT_EQ(CKelvoDlgTestApi::UndoAction(*m_dialog)->text(), QString::fromLatin1(step.undoText));
    if (team->isEnabled()) {
      team->setFocus();
    }
    QTest::keyClick(KeyTarget(), step.key.key(), step.key.keyboardModifiers());
    EXPECT_EQ(Text(kTeam1), QStringLiteral("Lions"));
    SendMarker();
    ASSERT_TRUE(WaitForPackets(panel, seen + 2));
    const auto packets = Packets(panel, 0);
    ASSERT_EQ(packets.size(), seen + 2) << "one send per step";
    EXPECT_EQ(Int32At(packets[seen], kPacketRunFlag), step.runFlag);
    EXPECT_EQ(Int64At(packets[seen], kPacketElapsed), step.elapsed);
    EXPECT_EQ(Int32At(packets[seen], kPacketScore1), step.score1);
    EXPECT_EQ(Int32At(packets[seen], kPacketScore1 + 4), step.score2);
    EXPECT_EQ(Text(kScore1), QString::number(step.score1));
    EXPECT_EQ(Value(m_records->match.runFlag), step.runFlag);
    seen = packets.size();
  }
  EXPECT_EQ(CKelvoDlgTestApi::UndoAction(*m_dialog)->text(), QStringLiteral("Undo Team 2 +1"));
  EXPECT_FALSE(CKelvoDlgTestApi::RedoAction(*m_dialog)->isEnabled());
}

// The window menu lists every key action, undo, redo and the alarm's
// acknowledgement with their keys, before the configuration.
TEST_F(KelvoDlgTest, WindowMenuShowsTheKeys) {
  StartDialog();
  std::map<QString, QKeySequence> keys;
  for (QAction* action : CKelvoDlgTestApi::WindowMenu(*m_dialog)->actions())
    keys[action->text()] = action->shortcut();
  const std::pair<QString, QKeySequence> expected[] = {
      {QStringLiteral("Start/Pause"), QKeySequence(Qt::Key_F5)},
      {QStringLiteral("Team 1 +1"), QKeySequence(Qt::Key_F6)},
      {QStringLiteral("Team 1 \u22121"), QKeySequence(Qt::Key_F7)},
      {QStringLiteral("Team 2 +1"), QKeySequence(Qt::Key_F8)},
      {QStringLiteral("Team 2 \u22121"), QKeySequence(Qt::Key_F9)},
      {QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z)},
      {QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
      {QStringLiteral("Acknowledge alarm"), QKeySequence(Qt::Key_F4)},
  };
  for (const auto& [text, key] : expected) {
    ASSERT_TRUE(keys.count(text)) << text.toStdString();
    EXPECT_EQ(keys[text], key) << text.toStdString();
  }
}

// "Keys…" lets the operator choose each action's key: a key taken twice or
// kept by the window is refused with a message, a choice works at once, shows
// in the menu and the button's tip, and is there again at the next start;
// "Restore defaults" brings the defaults back.
TEST_F(KelvoDlgTest, KeysCanBeChosenAndAreKept) {
  StartDialog();
  QAction* keysItem = nullptr;
  for (QAction* action : CKelvoDlgTestApi::WindowMenu(*m_dialog)->actions())
    if (action->text() == QStringLiteral("Keys\u2026")) keysItem = action;
  ASSERT_NE(keysItem, nullptr);

  // Runs the keys dialog, lets `choose` work on it, and presses OK; the
  // message boxes it shows are answered and their texts returned.
  auto runDialog = [&](const std::function<void(KeysDialog*)>& choose, bool cancelAfter) {
    std::vector<QString> refusals;
    MessageBoxAnswerer boxes(
        [&](QMessageBox* box) {
          refusals.push_back(box->text());
          box->button(QMessageBox::Ok)->click();
        },
        MessageBoxAnswerer::Which::EveryBox);
    bool ran = false;
    QTimer::singleShot(0, m_dialog.get(), [&] {
      auto* dialog = qobject_cast<KeysDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      ran = true;
      choose(dialog);
      dialog->accept();
      // A refusal's box has been answered inside accept(); the dialog stays.
      if (dialog->isVisible() && cancelAfter) dialog->reject();
    });
    keysItem->trigger();
    EXPECT_TRUE(ran);
    return refusals;
  };

  struct Refused {
    int row;
    QKeySequence key;
    const char* message;
  };
  const Refused refused[] = {
      {3, QKeySequence(Qt::Key_F6), "F6 is the key of both \"Team 1 +1\" and \"Team 2 +1\"."},
      {0, QKeySequence(Qt::Key_F2), "F2 is kept for another command of the window."},
  };
  for (const Refused& r : refused) {
    const auto refusals =
        runDialog([&](KeysDialog* d) { d->Editor(r.row)->setKeySequence(r.key); }, true);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], QString::fromUtf8(r.message));
  }

  // Team 1 +1 on F10.
  EXPECT_TRUE(
      runDialog([](KeysDialog* d) { d->Editor(1)->setKeySequence(QKeySequence(Qt::Key_F10)); },
                false)
          .empty());
  m_dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
  Control<QWidget>(kTeam1)->setFocus();
  QTest::keyClick(Control<QWidget>(kTeam1), Qt::Key_F6);
  EXPECT_EQ(Value(m_records->match.score1), 0);
  QTest::keyClick(Control<QWidget>(kTeam1), Qt::Key_F10);
  EXPECT_EQ(Value(m_records->match.score1), 1);
  EXPECT_EQ(CKelvoDlgTestApi::ScoreButton(*m_dialog, 1)->toolTip(),
            QStringLiteral("Team 1 +1 (F10)"));

  // Kept for the next start.
  StopDialog();
  StartDialog();
  std::map<QString, QKeySequence> keys;
  for (QAction* action : CKelvoDlgTestApi::WindowMenu(*m_dialog)->actions())
    keys[action->text()] = action->shortcut();
  EXPECT_EQ(keys[QStringLiteral("Team 1 +1")], QKeySequence(Qt::Key_F10));
  for (QAction* action : CKelvoDlgTestApi::WindowMenu(*m_dialog)->actions())
    if (action->text() == QStringLiteral("Keys\u2026")) keysItem = action;

  EXPECT_TRUE(runDialog(
                  [](KeysDialog* d) {
                    for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
                      if (b->text() == QStringLiteral("Restore defaults")) b->click();
                  },
                  false)
                  .empty());
  keys.clear();
  for (QAction* action : CKelvoDlgTestApi::WindowMenu(*m_dialog)->actions())
    keys[action->text()] = action->shortcut();
  EXPECT_EQ(keys[QStringLiteral("Team 1 +1")], QKeySequence(Qt::Key_F6));
}

// A team name from a damaged file without a terminator shows at most its 50
// bytes, never the next field.
TEST_F(KelvoDlgTest, UnterminatedTeamNameStaysInItsField) {
  MatchState damaged{};
  std::memset(damaged.team1, 'N', sizeof damaged.team1);
  SetTeamName(damaged.team2, "Guests");
  ASSERT_TRUE(SaveMatchState(damaged));
  StartDialog();
  const QString shown = Text(kTeam1);
  EXPECT_LE(shown.size(), 50);
  EXPECT_GE(shown.size(), 49);
  EXPECT_EQ(shown, QString(shown.size(), QLatin1Char('N')));
  EXPECT_EQ(Text(kTeam2), QStringLiteral("Guests"));
}

}  // namespace

namespace {

QJsonObject FeedDocument(LiveFeed& feed) {
  return QJsonDocument::fromJson(feed.Hub().Document()).object();
}

// The window hands the live feed every change at once (a score button, a
// clock command) and the link's state, and the running clock with each tick;
// its window menu opens the feed's dialog.
TEST_F(KelvoDlgTest, LiveFeedFollowsTheMatchAndTheLink) {
  TestPanelServer panel;
  ASSERT_TRUE(panel.Listen());
  WritePanelConfig({{0, "127.0.0.1", std::to_string(panel.Port())}});
  LiveFeed feed(0ms);
  StartDialog(&feed);
  ASSERT_TRUE(WaitForLevel(LinkLevel::Full));
  StopPeriodicSend();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return FeedDocument(feed).value("link").toObject().value("level").toString() ==
               QStringLiteral("full");
      },
      10000));
  const QJsonArray panels = FeedDocument(feed).value("link").toObject().value("panels").toArray();
  ASSERT_EQ(panels.size(), 1);
  EXPECT_EQ(panels[0].toObject().value("port").toInt(), panel.Port());
  EXPECT_TRUE(panels[0].toObject().value("connected").toBool());

  QTest::mouseClick(CKelvoDlgTestApi::ScoreButton(*m_dialog, 1), Qt::LeftButton);
  EXPECT_EQ(FeedDocument(feed).value("teams").toArray()[0].toObject().value("score").toInt(), 1);

  QTest::mouseClick(Control<QPushButton>(kStart), Qt::LeftButton);
  EXPECT_TRUE(FeedDocument(feed).value("clock").toObject().value("running").toBool());
  const uint64_t sequence = feed.Hub().Sequence();
  CKelvoDlgTestApi::Tick(*m_dialog);
  EXPECT_EQ(feed.Hub().Sequence(), sequence + 1);

  bool listed = false;
  for (QAction* action : CKelvoDlgTestApi::WindowMenu(*m_dialog)->actions())
    listed = listed || action->text() == QStringLiteral("Live feed\u2026");
  EXPECT_TRUE(listed);
}

}  // namespace

namespace {

// A feed that cannot listen says so in the window menu, and the window runs on.
TEST_F(KelvoDlgTest, WindowMenuSaysWhenTheFeedCannotListen) {
  TestPanelServer taken;
  ASSERT_TRUE(taken.Listen());
  LiveFeed feed(0ms);
  feed.Apply({true, QStringLiteral("127.0.0.1"), taken.Port()});
  ASSERT_TRUE(feed.Failed());
  StartDialog(&feed);
  const auto feedEntry = [&]() -> QString {
    for (QAction* action : CKelvoDlgTestApi::WindowMenu(*m_dialog)->actions())
      if (action->text().startsWith(QStringLiteral("Live feed"))) return action->text();
    return {};
  };
  EXPECT_EQ(feedEntry(), QStringLiteral("Live feed\u2026 (not listening)"));
  taken.StopListening();
  feed.Apply({true, QStringLiteral("127.0.0.1"), taken.Port()});
  EXPECT_FALSE(feed.Failed()) << feed.StatusText().toStdString();
  EXPECT_EQ(feedEntry(), QStringLiteral("Live feed\u2026"));
}

}  // namespace
