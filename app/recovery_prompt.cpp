/*
 * Reads the journal and, when its match is newer than the saved match state, asks the operator in
 * a warning box what to do with it. AskForRecovery reads and filters the journal, then logs and
 * returns the answer. Ask builds the box's text from the entry's copied state and the recovery
 * offer, and turns the clicked button into a choice. A damaged journal is logged; a missing or
 * older one returns nothing, silently.
 */
#include "app/recovery_prompt.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <cstring>
#include <ctime>
#include <string>

#include "journal/event_log.h"
#include "journal/event_texts.h"
#include "journal/journal_writer.h"
#include "match/clock_texts.h"
#include "match/match_file.h"
#include "match/match_state.h"
#include "platform/ui/ansi_text.h"

namespace {

QString TeamText(const char* field) {
  // strnlen stops at kTeamNameSize, so a name field without a terminating zero is still read only
  // within its size.
  const QString name = AnsiToQString(field, strnlen(field, kTeamNameSize));
  return name.isEmpty() ? QStringLiteral("(no name)") : name;
}

QString ClockText(int64_t seconds) {
  return QString::fromStdString(FormatClockTexts(seconds, 0).small);
}

QString WallTimeText(int64_t seconds) {
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  // "?" stays in the text when localtime_r fails, so the box shows "?" instead of a time.
  char text[32] = "?";
  if (localtime_r(&when, &local) != nullptr) std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return QString::fromLatin1(text);
}

// The operator's answer; nothing when the box was ended without one (a
// termination signal rejects it).
std::optional<RecoveryChoice> Ask(QWidget* parent, const JournalEntry& entry,
                                  const RecoveryOffer& offer) {
  // The state is zeroed first, so any field the copy does not set reads as zero or as an empty
  // name.
  MatchState state{};
  entry.CopyStateTo(state);
  const QString match = QStringLiteral("%1  %2 : %3  %4")
                            .arg(TeamText(state.team1))
                            .arg(state.score1)
                            .arg(state.score2)
                            .arg(TeamText(state.team2));
  // A running clock offers both readings, continued and held; a stopped one has only the held time
  // to show.
  const QString clock =
      offer.clockRan
          ? QStringLiteral(
                "The clock was running. Continued, it shows %1 now (the true match time); "
                "held, it stops at %2.")
                .arg(ClockText(offer.continuedSeconds), ClockText(offer.heldSeconds))
          : QStringLiteral("The clock was stopped at %1.").arg(ClockText(offer.heldSeconds));
  QMessageBox box(
      QMessageBox::Warning, QStringLiteral("Kelvo"),
      QStringLiteral("The last run did not end normally. The match as it stood at %1:\n\n%2\n\n%3")
          .arg(WallTimeText(entry.wallSeconds), match, clock),
      QMessageBox::NoButton, parent);
  // Plain text keeps team names that contain markup characters shown as typed.
  box.setTextFormat(Qt::PlainText);
  box.setInformativeText(QStringLiteral("Discard starts from %1 as after a normal end.")
                             .arg(QString::fromLatin1(kMatchStateFileName)));
  QPushButton* continued =
      box.addButton(QStringLiteral("Continue the clock"), QMessageBox::AcceptRole);
  QPushButton* held = box.addButton(QStringLiteral("Hold the clock"), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
  box.setDefaultButton(continued);
  // Esc, or the box closed otherwise, keeps the match: the safe answer.
  box.setEscapeButton(held);
  box.exec();
  // With Esc mapped to Hold, a null button means the box was closed in some other way, such as a
  // reject.
  if (box.clickedButton() == nullptr) return std::nullopt;
  if (box.clickedButton() == discard) return RecoveryChoice::Discard;
  if (box.clickedButton() == continued) return RecoveryChoice::Continue;
  return RecoveryChoice::Hold;
}

}  // namespace

std::optional<PendingRecovery> AskForRecovery(QWidget* parent, EventLog& log, int64_t nowSeconds) {
  const JournalRead read = ReadJournal(kJournalFileName);
  if (!read.entry) {
    // A missing journal is the normal case after a clean start, so only other faults are logged.
    if (read.fault != JournalFault::Missing) log.Append(FormatJournalRefusal(read));
    return std::nullopt;
  }
  if (!JournalIsNewerThan(*read.entry, kMatchStateFileName)) return std::nullopt;
  const RecoveryOffer offer = MakeRecoveryOffer(*read.entry, nowSeconds);
  const std::optional<RecoveryChoice> choice = Ask(parent, *read.entry, offer);
  if (!choice) return std::nullopt;
  PendingRecovery pending{*read.entry, *choice};
  // Only an answered box is logged; an unanswered one returns earlier without an entry.
  log.Append(FormatRecoveryChoice(pending.choice, offer));
  return pending;
}
