#pragma once

#include <memory>
#include <optional>

#include "app/kelvo_records.h"
#include "app/termination_signals.h"
#include "feed/feed_settings.h"
#include "match/match_clock.h"

class MatchSafety;

// The application: it owns the records that live for the whole run, the
// journal and event log, and the termination signal bridge, and runs the main
// dialog modally. The program ends when that dialog ends.
class CKelvoApp {
 public:
  CKelvoApp();
  ~CKelvoApp();
  CKelvoApp(const CKelvoApp&) = delete;
  CKelvoApp& operator=(const CKelvoApp&) = delete;
  CKelvoApp(CKelvoApp&&) = delete;
  CKelvoApp& operator=(CKelvoApp&&) = delete;

  // Runs the main dialog until it ends (confirmed close or a termination signal).
  // Returns false: there is nothing to run after it.
  bool InitInstance();
  // The live feed for this run only (the command line's --feed), in place of
  // the user's settings; not kept.
  void SetFeedForThisRun(const LocalFeedSettings& settings) { m_feedForThisRun = settings; }
  // The program's exit status: 0, or 1 when another instance owns the folder.
  int ExitStatus() const { return m_exitStatus; }

 private:
  SystemClock m_clock;
  KelvoRecords m_records;
  TerminationSignals m_termination;
  int m_exitStatus = 0;
  std::optional<LocalFeedSettings> m_feedForThisRun;
};
