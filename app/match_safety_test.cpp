#include "app/match_safety.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/dialog_resources.h"
#include "app/kelvo_dlg.h"
#include "app/kelvo_records.h"
#include "app/recovery_prompt.h"
#include "journal/journal_record.h"
#include "match/match_file.h"

namespace {

using namespace app_test;
using namespace KelvoIds;
using namespace std::chrono_literals;

std::string LogText() {
  std::ifstream file(kEventLogFileName);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The program's run as CKelvoApp makes it, in the test's working folder: the
// journal and log, an optional recovered match, the records and the window.
class MatchSafetyTest : public ::testing::Test {
 protected:
  void Start(std::optional<PendingRecovery> recovery = std::nullopt) {
    if (!m_safety) m_safety = std::make_unique<MatchSafety>(".");
    m_records = std::make_unique<KelvoRecords>(m_clock, 20ms);
    m_dialog = std::make_unique<CKelvoDlg>(*m_records);
    m_dialog->SetSafety(m_safety.get(), recovery);
    ASSERT_TRUE(m_dialog->Create());
    m_dialog->show();
  }

  // Ends the run the way a crash does: nothing saved, nothing removed.
  void Crash() {
    m_dialog.reset();
    m_records.reset();
    m_safety.reset();
  }

  std::optional<PendingRecovery> AskAndAnswer(const QString& button, int64_t now) {
    MatchSafety safety(".");
    QString shown;
    MessageBoxAnswerer answer([&](QMessageBox* box) {
      shown = box->text();
      for (QAbstractButton* b : box->buttons())
        if (b->text() == button) b->click();
    });
    std::optional<PendingRecovery> recovery = AskForRecovery(nullptr, safety.Log(), now);
    m_prompt = shown;
    return recovery;
  }

  QString Text(int id) { return m_dialog->ControlAs<QWidget>(id)->property("text").toString(); }

  void TearDown() override { Crash(); }

  TestWorkFolder m_folder;
  FixedClock m_clock;
  std::unique_ptr<MatchSafety> m_safety;
  std::unique_ptr<KelvoRecords> m_records;
  std::unique_ptr<CKelvoDlg> m_dialog;
  QString m_prompt;
};

// Names and scores as typed and a started clock are in the journal at once;
// after a crash the operator is asked, with the names, scores and both clock
// values shown, and each answer gives the match it names.
TEST_F(MatchSafetyTest, TypedMatchSurvivesACrashAndEachAnswerRestoresIt) {
  // The journal stamps its writes with the wall clock, so the test's clock
  // stands near it: the clock starts 30 s before "now", the restart comes
  // 100 s after.
  enum class Expect { Continued, Held, FromFile };
  const std::pair<const char*, Expect> cases[] = {
      {"Continue the clock", Expect::Continued},
      {"Hold the clock", Expect::Held},
      {"Discard", Expect::FromFile},
  };
  for (const auto& [button, expect] : cases) {
    SCOPED_TRACE(button);
    QFile::remove(kJournalFileName);
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    m_clock.Set(now - 30);
    Start();
    QTest::keyClicks(m_dialog->ControlAs<QLineEdit>(kTeam1), "Lions");
    QTest::keyClicks(m_dialog->ControlAs<QLineEdit>(kScore2), "3");
    m_dialog->ControlAs<QPushButton>(kStart)->click();
    m_clock.Set(now);
    ASSERT_TRUE(m_safety->Journal().Flush());
    const JournalRead read = ReadJournal(kJournalFileName);
    ASSERT_TRUE(read.entry.has_value());
    EXPECT_EQ(read.entry->RunFlag(), 1);
    EXPECT_EQ(read.entry->startCount, now - 30);
    const int64_t held = read.entry->wallSeconds - (now - 30);
    Crash();

    std::optional<PendingRecovery> recovery = AskAndAnswer(QString::fromLatin1(button), now + 100);
    ASSERT_TRUE(recovery.has_value());
    EXPECT_TRUE(m_prompt.contains(QStringLiteral("Lions"))) << m_prompt.toStdString();
    EXPECT_TRUE(m_prompt.contains(QStringLiteral("0 : 3"))) << m_prompt.toStdString();
    EXPECT_TRUE(m_prompt.contains(QStringLiteral("00:02:10"))) << m_prompt.toStdString();

    m_clock.Set(now + 100);
    Start(recovery);
    const bool runs = expect == Expect::Continued;
    const int64_t elapsed = runs ? 130 : expect == Expect::Held ? held : 0;
    EXPECT_EQ(Value(m_records->match.runFlag), runs ? 1 : 0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Value(m_records->match.elapsedSeconds) == elapsed; }, 5000))
        << Value(m_records->match.elapsedSeconds) << " for " << elapsed;
    EXPECT_EQ(Text(kTeam1) == QStringLiteral("Lions"), expect != Expect::FromFile);
    // A continued clock keeps its true time: ten seconds on, ten seconds more.
    m_clock.Advance(10);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Value(m_records->match.elapsedSeconds) == elapsed + (runs ? 10 : 0); }, 5000));
    Crash();
  }
}

// A confirmed close that saved removes the journal; a run whose save failed
// keeps it, since it holds the only copy of the match.
TEST_F(MatchSafetyTest, SavedCloseRemovesTheJournalAFailedOneKeepsIt) {
  for (bool saveWorks : {true, false}) {
    SCOPED_TRACE(saveWorks);
    Start();
    QTest::keyClicks(m_dialog->ControlAs<QLineEdit>(kTeam2), "Guests");
    ASSERT_TRUE(m_safety->Journal().Flush());
    ASSERT_TRUE(QFile::exists(kJournalFileName));
    {
      FileSizeLimit full(saveWorks ? RLIM_INFINITY : 100);
      MessageBoxAnswerer answer(
          [&](QMessageBox* box) {
            if (box->text() == QStringLiteral("Close Kelvo ?"))
              box->button(QMessageBox::Ok)->click();
            else
              for (QAbstractButton* b : box->buttons())
                if (b->text() == QStringLiteral("Close without saving")) b->click();
          },
          MessageBoxAnswerer::Which::EveryBox);
      m_dialog->close();
    }
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(QFile::exists(kJournalFileName), !saveWorks);
    Crash();
    QFile::remove(kJournalFileName);
  }
}

// The event log tells the match's story: clock commands with their time,
// score changes, a name once its field is left, the panel's connection with
// its port, the link level and the save at the end.
TEST_F(MatchSafetyTest, EventLogTellsWhatHappened) {
  TestPanelServer panel;
  ASSERT_TRUE(panel.Listen());
  WritePanelConfig({{0, "127.0.0.1", std::to_string(panel.Port())}});
  Start();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return m_records->link.ShownLevel() == LinkLevel::Full; }, 10000));
  auto* team = m_dialog->ControlAs<QLineEdit>(kTeam1);
  team->setFocus();
  QTest::keyClicks(team, "Tigers");
  QTest::qWait(500);
  m_dialog->ControlAs<QPushButton>(kStart)->click();  // takes the focus from the name
  QTest::keyClicks(m_dialog->ControlAs<QLineEdit>(kScore1), "2");
  m_clock.Advance(65);
  QTest::qWait(500);
  m_dialog->ControlAs<QPushButton>(kPause)->click();
  QTest::qWait(300);
  m_safety->LogConfiguration(m_records->config);
  m_safety->Log().Flush();

  const std::string log = LogText();
  const std::string expected[] = {
      "program start",
      "port " + std::to_string(panel.Port()) + " (127.0.0.1): ",
      "-> Connected",
      "link level: None -> Full",
      "team 1 name: \"\" -> \"Tigers\"",
      "clock Start at 0:00:00",
      "score 1: 0 -> 2",
      "clock Pause at 0:01:05",
      "configuration panel 1: used, address \"127.0.0.1\", ports \"" +
          std::to_string(panel.Port()) + "\"",
      "configuration panel 2: not used, address \"\", ports \"\"",
  };
  for (const std::string& line : expected)
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(log.find("\"T\""), std::string::npos) << "a name was logged per keystroke";
}

}  // namespace
