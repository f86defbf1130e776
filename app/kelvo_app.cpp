#include "app/kelvo_app.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QScopeGuard>
#include <QString>
#include <cstdio>
#include <cstring>
#include <optional>

#include "app/kelvo_dlg.h"
#include "app/match_safety.h"
#include "app/recovery_prompt.h"
#include "broker/broker_publisher.h"
#include "feed/live_feed.h"
#include "journal/event_texts.h"
#include "journal/instance_lock.h"
#include "journal/journal_writer.h"
#include "match/atomic_file.h"
#include "match/match_file.h"
#include "panel/panel_config.h"

namespace {

// The files live in the working folder (the command line may have moved it).
constexpr char kFilesFolder[] = ".";

void RejectOpenDialogs() {
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget* window : windows) {
    auto* dialog = qobject_cast<QDialog*>(window);
    if (dialog != nullptr && dialog->isVisible()) dialog->reject();
  }
}

}  // namespace

CKelvoApp::CKelvoApp() : m_records(m_clock) {}

CKelvoApp::~CKelvoApp() = default;

bool CKelvoApp::InitInstance() {
  // Until the main window takes over, a termination signal (the system going
  // down, the terminal closed) ends the program at once: a box standing before
  // the window is ended unanswered and nothing is saved, so the journal stays
  // for the next start to ask about again. Left to the main window alone, the
  // signal would wait for an answer nobody gives.
  int signalBeforeWindow = 0;
  const QMetaObject::Connection beforeWindow =
      QObject::connect(&m_termination, &TerminationSignals::requested, &m_termination,
                       [&signalBeforeWindow](int signalNumber) {
                         signalBeforeWindow = signalNumber;
                         RejectOpenDialogs();
                       });
  // The handler refers to this frame: gone with it on every way out.
  const auto endBeforeWindow = qScopeGuard([&beforeWindow] { QObject::disconnect(beforeWindow); });

  // Two programs in one folder would overwrite each other's files and fight
  // over the panels; the second one stops before it touches anything.
  InstanceLockAttempt lock = InstanceLock::Acquire(kFilesFolder);
  if (lock.outcome == InstanceLockOutcome::HeldByOther) {
    const QString owner =
        lock.ownerPid > 0 ? QStringLiteral(" (process %1)").arg(lock.ownerPid) : QString();
    std::fprintf(stderr, "kelvo: another Kelvo is running in this folder%s\n", qPrintable(owner));
    QMessageBox::critical(
        nullptr, QStringLiteral("Kelvo"),
        QStringLiteral("Kelvo is already running in this folder%1.\n"
                       "Two programs would overwrite each other's files and fight "
                       "over the panels.")
            .arg(owner));
    m_exitStatus = 1;
    return false;
  }
  if (lock.outcome == InstanceLockOutcome::Failed)
    std::fprintf(stderr, "kelvo: the folder could not be locked: %s\n",
                 std::strerror(lock.errorNumber));

  // A save cut short by a crash in an earlier run leaves its temporary file.
  for (const char* file : {kMatchStateFileName, kPanelConfigFileName}) RemoveStaleTemporaries(file);
  RemoveJournalTemporaries(kFilesFolder);

  MatchSafety safety(kFilesFolder);
  // Asked before the main window exists, so no packet leaves before the
  // operator has decided which match the panels show.
  std::optional<PendingRecovery> recovery =
      AskForRecovery(nullptr, safety.Log(), m_clock.NowSeconds().value_or(0));
  if (signalBeforeWindow != 0) {
    safety.Log().Append(FormatSignal(signalBeforeWindow));
    safety.Log().Append("ended before the main window: nothing saved, the journal kept");
    return false;
  }
  QObject::disconnect(beforeWindow);

  // Off unless the settings or the command line ask for it; a feed that
  // cannot listen is logged and shown, and the program runs on without it.
  LiveFeed feed;
  feed.SetLog([&safety](const QString& line) { safety.Log().Append(line.toStdString()); });
  feed.Apply(m_feedForThisRun.value_or(LoadLocalFeedSettings()));
  if (feed.Failed()) std::fprintf(stderr, "kelvo: %s\n", qPrintable(feed.StatusText()));

  // The venue broker gets the feed's document whether or not the local feed
  // listens. Its worker owns the connection, so a broker that is down or slow
  // never holds up this thread; only a change of settings waits (a bounded
  // stop of the old connection).
  BrokerPublisher broker;
  QObject::connect(&feed, &LiveFeed::documentChanged, &broker, &BrokerPublisher::PublishState);
  QObject::connect(&broker, &BrokerPublisher::StatusChanged, &broker,
                   [&safety](const QString& status) {
                     safety.Log().Append("venue broker: " + status.toStdString());
                   });
  const auto applyBroker = [&broker] {
    const VenueBrokerSettings chosen = LoadBrokerSettings();
    if (!chosen.enabled) {
      // Never asks the secret store for a broker nobody uses.
      broker.Stop();
      return;
    }
    if (chosen.user.isEmpty()) {
      // No user, no password: nothing to wait for from the secret store.
      broker.Start(BrokerSettings{chosen.host, chosen.port, chosen.prefix, {}, {}});
      return;
    }
    ReadBrokerConfiguration(&broker, [&broker](const VenueBrokerSettings& chosen,
                                               const QString& password) {
      if (!chosen.enabled) {
        broker.Stop();
        return;
      }
      broker.Start(BrokerSettings{chosen.host, chosen.port, chosen.prefix, chosen.user, password});
    });
  };
  applyBroker();
  QObject::connect(&feed, &LiveFeed::brokerSettingsChanged, &broker, applyBroker);

  CKelvoDlg dialog(m_records);
  dialog.SetSafety(&safety, recovery);
  dialog.SetLiveFeed(&feed);
  QObject::connect(&m_termination, &TerminationSignals::requested, &dialog,
                   [&dialog, &safety](int signalNumber) {
                     safety.Log().Append(FormatSignal(signalNumber));
                     dialog.EndOnRequest();
                   });
  dialog.DoModalCaption(nullptr);
  return false;
}
