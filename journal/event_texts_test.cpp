/*
 * Pins the exact text of the event-log lines that the functions of event_texts.h produce, so any
 * change of wording shows up here first. Socket changes and panel alarms run as tables of input
 * and expected line. The match, program and journal lines are checked one call at a time,
 * including edge values such as negative counts, empty names and a zero error number.
 */
#include "journal/event_texts.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <limits>
#include <string>

namespace {

// The line of a socket's change of state: which panel, port and address, the
// two states, and the error with the system's text when there is one.
TEST(EventTextsTest, SocketChangeLines) {
  // One socket change and its full expected line. The first and third error texts end in "\r\n",
  // which the line must not show, and a nonzero error with an empty text still prints "Err:", the
  // number and its two spaces.
  struct Case {
    SocketChange change;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {{2, 701, "10.0.0.5", "Connecting", "Idle", 10061, "Connection refused\r\n"},
       "panel 2 port 701 (10.0.0.5): Connecting -> Idle, Err: 10061  Connection refused"},
      {{1, 700, "scoreboard.local", "Connecting", "Connected", 0, ""},
       "panel 1 port 700 (scoreboard.local): Connecting -> Connected"},
      {{4, 65535, "no such panel", "Idle", "Idle", 10022, "Invalid argument\r\n"},
       "panel 4 port 65535 (no such panel): Idle -> Idle, Err: 10022  Invalid argument"},
      {{3, 702, "10.0.0.7", "Connected", "Idle", 10054, "Connection reset by peer"},
       "panel 3 port 702 (10.0.0.7): Connected -> Idle, Err: 10054  Connection reset by peer"},
      {{3, 702, "10.0.0.7", "Connected", "Idle", 10999, ""}, "panel 3 port 702 (10.0.0.7): Connected -> Idle, Err: 10999  "},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(FormatSocketChange(c.change), c.text);
}

// The match events' lines.
TEST(EventTextsTest, MatchEventLines) {
  EXPECT_EQ(FormatElapsed(0), "0:00:00");
  EXPECT_EQ(FormatElapsed(3723), "1:02:03");
  // 82800 + 59940 + 999 = 143739 seconds, which is 39 hours, 55 minutes and 39 seconds, so minutes
  // and seconds carry over 59 while the hours grow without a limit.
  EXPECT_EQ(FormatElapsed(23 * 3600 + 999 * 60 + 999), "39:55:39");
  EXPECT_EQ(FormatElapsed(-5), "-0:00:05");
  // The most negative int64_t has no positive counterpart, so this checks that its magnitude still
  // comes out whole rather than overflowing.
  EXPECT_EQ(FormatElapsed(std::numeric_limits<int64_t>::min()), "-2562047788015215:30:08");
  // 725 seconds is 12 minutes and 5 seconds.
  EXPECT_EQ(FormatClockCommand("Start", 725), "clock Start at 0:12:05");
  EXPECT_EQ(FormatScoreChange(1, 3, 4), "score 1: 3 -> 4");
  EXPECT_EQ(FormatScoreChange(2, 0, -1), "score 2: 0 -> -1");
  EXPECT_EQ(FormatNameChange(1, "Home", "Sparta"), "team 1 name: \"Home\" -> \"Sparta\"");
  // An empty name still shows as a pair of quotes.
  EXPECT_EQ(FormatNameChange(2, "", "Away"), "team 2 name: \"\" -> \"Away\"");
  EXPECT_EQ(FormatTimeFormatChange(0, 2), "time format: 0 -> 2");
  EXPECT_EQ(FormatLinkLevelChange("Partial", "Full"), "link level: Partial -> Full");
}

// The panel alarm's lines: what happened, to which slot of which panel at
// which address and port, and since when the slot is down.
TEST(EventTextsTest, PanelAlarmLines) {
  // Only the kind of alarm varies; panel 2, slot 3, the address, port and time are the same in
  // every case.
  struct Case {
    PanelAlarmLog what;
    const char* text;
  };
  const Case cases[] = {
      {PanelAlarmLog::Raised, "panel alarm: panel 2 slot 3 (10.0.0.5:701) down since 14:03:12"},
      {PanelAlarmLog::Back,
       "panel alarm cleared, back: panel 2 slot 3 (10.0.0.5:701) down since 14:03:12"},
      {PanelAlarmLog::Acknowledged,
       "panel alarm acknowledged: panel 2 slot 3 (10.0.0.5:701) down since 14:03:12"},
      {PanelAlarmLog::Unconfigured,
       "panel alarm cleared, no longer configured: panel 2 slot 3 (10.0.0.5:701) down since "
       "14:03:12"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatPanelAlarm({c.what, 2, 3, "10.0.0.5", 701, "14:03:12"}), c.text);
  // The slot phrase on its own matches the one inside each alarm line.
  EXPECT_EQ(FormatPanelSlot(1, 1, "scoreboard.local", 700),
            "panel 1 slot 1 (scoreboard.local:700)");
}

// The program's own events: saves, signals, the journal's health and the
// recovery choice.
TEST(EventTextsTest, ProgramEventLines) {
  EXPECT_EQ(FormatSaveResult("KelvoSC.cfg", true, 0), "saved KelvoSC.cfg");
  EXPECT_EQ(FormatSaveResult("KelvoSC.cfg", false, ENOSPC),
            "save of KelvoSC.cfg failed: No space left on device");
  // A failure with errno 0 gives no reason after "failed".
  EXPECT_EQ(FormatSaveResult("KelvoTCP.cfg", false, 0), "save of KelvoTCP.cfg failed");
  EXPECT_EQ(FormatSignal(SIGTERM), "signal SIGTERM (15)");
  EXPECT_EQ(FormatSignal(SIGHUP), "signal SIGHUP (1)");

  JournalRead read;
  read.fault = JournalFault::Torn;
  read.size = 97;
  // 180 is the size of a whole journal record, and a torn read names how many bytes were found.
  EXPECT_EQ(FormatJournalRefusal(read), "journal ignored: torn (97 of 180 bytes)");
  read.fault = JournalFault::Oversized;
  read.size = 181;
  // For an oversized file the line names only the limit, not the size found.
  EXPECT_EQ(FormatJournalRefusal(read), "journal ignored: oversized (over 180 bytes)");
  read.fault = JournalFault::BadChecksum;
  EXPECT_EQ(FormatJournalRefusal(read), "journal ignored: bad checksum");
  read.fault = JournalFault::Unreadable;
  read.errorNumber = EACCES;
  // The errno's system text goes in parentheses; `read` still carries size 181 from above, which
  // this line does not show.
  EXPECT_EQ(FormatJournalRefusal(read), "journal ignored: unreadable (Permission denied)");

  EXPECT_EQ(FormatJournalWriteStatus({false, JournalStep::SyncFile, EIO}),
            "journal write failed at fsync of the file: Input/output error");
  EXPECT_EQ(FormatJournalWriteStatus({false, JournalStep::CreateTemp, ENOSPC}),
            "journal write failed at creating the temporary file: No space left on device");
  // A value-initialised status reads as the line for writes working again.
  EXPECT_EQ(FormatJournalWriteStatus({}), "journal writes work again");

  // Continue reports 3723 seconds and Hold reports 3480 seconds, which is 58 minutes; Discard
  // names the settings file and no time.
  const RecoveryOffer offer{true, 3480, 3723};
  EXPECT_EQ(FormatRecoveryChoice(RecoveryChoice::Continue, offer),
            "recovery: clock continued at 1:02:03");
  EXPECT_EQ(FormatRecoveryChoice(RecoveryChoice::Hold, offer), "recovery: clock held at 0:58:00");
  EXPECT_EQ(FormatRecoveryChoice(RecoveryChoice::Discard, offer),
            "recovery: discarded, match from KelvoSC.cfg");
}

}  // namespace
