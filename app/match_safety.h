#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "journal/event_log.h"
#include "journal/event_texts.h"
#include "journal/journal_record.h"
#include "journal/journal_writer.h"
#include "match/match_state.h"
#include "panel/client_socket_fields.h"
#include "panel/link_status_view.h"

class PanelLink;
struct PanelConfig;

// What keeps a match from being lost: the journal of the match state and the
// event log, both in the folder of the two files. The main window reports
// every change here; the disk work happens on the journal's and the log's own
// threads, so nothing here waits on the disk.
class MatchSafety {
 public:
  // `folder` holds the files; the log and the journal start at once.
  explicit MatchSafety(const std::string& folder);
  ~MatchSafety();
  MatchSafety(const MatchSafety&) = delete;
  MatchSafety& operator=(const MatchSafety&) = delete;

  EventLog& Log() { return m_log; }
  JournalWriter& Journal() { return m_journal; }

  // Journals the state when it differs from the one journaled last. A running
  // clock's elapsed seconds follow from its start, so their counting alone
  // writes nothing; every other byte does. `startCount` is the clock's exact
  // start while it runs.
  void JournalState(const MatchState& state, std::optional<int64_t> startCount);

  // Logs score and time format changes, and a team name's change once its
  // field is left (`editingTeam` names the team whose field has the focus, 0
  // for none), against the values logged last.
  void LogEdits(const MatchState& state, int editingTeam);
  // Takes the state as logged, without lines: at start, and after a recovery.
  void TakeLogged(const MatchState& state);

  // Logs each socket's change of state since the previous call, with its
  // error; the window calls it with every tick.
  void LogSockets(const PanelLink& link, const PanelConfig& config);
  void LogLinkLevel(LinkLevel level);
  // A panel alarm raised or cleared.
  void LogPanelAlarm(const PanelAlarmLine& line);
  // One line per panel row of the configuration in use: whether it is used,
  // its address and its port list.
  void LogConfiguration(const PanelConfig& config);

  // After a save of the match state at a close or a termination signal: logs
  // it, and once the state is safe in the file the journal goes.
  void MatchStateSaved(bool ok, int errorNumber);

 private:
  EventLog m_log;
  JournalWriter m_journal;
  std::optional<MatchStateImage> m_journaled;
  bool m_loggedValid = false;
  std::array<char, kTeamNameSize> m_loggedTeam[2]{};
  int32_t m_loggedScore[2]{};
  int32_t m_loggedFormat = 0;
  std::array<ClientSocketState, kSocketCount> m_socketStates{};
  LinkLevel m_loggedLevel = LinkLevel::None;
};
