/*
 * Turns the main window's reports into journal writes and event-log lines. JournalState, LogEdits,
 * LogSockets and LogLinkLevel each keep the value they recorded last and write only when the new
 * one differs, so calling them every tick costs only comparisons while nothing changes. The
 * journal's own write status is logged through the callback set in the constructor. The journal is
 * removed only after a successful save of the match state file.
 */
#include "app/match_safety.h"

#include <cstddef>
#include <cstring>
#include <string_view>

#include "journal/event_texts.h"
#include "match/match_file.h"
#include "panel/panel_config.h"
#include "panel/panel_link.h"
#include "platform/net/winsock_errors.h"
#include "platform/ui/ansi_text.h"

namespace {

const char* StateName(ClientSocketState state) {
  switch (state) {
    case ClientSocketState::Idle:
      return "Idle";
    case ClientSocketState::Resolved:
      return "Resolved";
    case ClientSocketState::Created:
      return "Created";
    case ClientSocketState::Connecting:
      return "Connecting";
    case ClientSocketState::Connected:
      return "Connected";
  }
  return "?";
}

const char* LevelName(LinkLevel level) {
  switch (level) {
    case LinkLevel::Partial:
      return "Partial";
    case LinkLevel::Full:
      return "Full";
    case LinkLevel::None:
      break;
  }
  return "None";
}

// A team name field (Windows-1250, up to its terminator or its end) as the
// log's UTF-8 text.
std::string NameOf(const char* field) {
  // strnlen stops at kTeamNameSize, so a field without a terminator is still read only within its
  // bounds.
  return AnsiToQString(field, strnlen(field, kTeamNameSize)).toStdString();
}

}  // namespace

MatchSafety::MatchSafety(const std::string& folder)
    : m_log(folder),
      m_journal(folder, JournalWriterOptions{{}, [this](const JournalWriteStatus& status) {
                                               m_log.Append(FormatJournalWriteStatus(status));
                                             }}) {
  m_log.Append("program start");
}

MatchSafety::~MatchSafety() { m_log.Append("program end"); }

void MatchSafety::JournalState(const MatchState& state, std::optional<int64_t> startCount) {
  MatchStateImage image = ImageOfState(state);
  // Only the comparison image loses the elapsed bytes; when runFlag is not 1 they stay, and any
  // change to them is journaled.
  if (state.runFlag == 1) {
    // The counting seconds of a running clock are not news: recovery counts
    // them from the start count.
    std::memset(image.data() + offsetof(MatchState, elapsedSeconds), 0,
                sizeof state.elapsedSeconds);
  }
  if (m_journaled && *m_journaled == image) return;
  m_journaled = image;
  // The full state goes to the journal, elapsed seconds included. Without a start count, 0 is
  // passed.
  m_journal.Submit(state, startCount.value_or(0));
}

void MatchSafety::TakeLogged(const MatchState& state) {
  std::memcpy(m_loggedTeam[0].data(), state.team1, kTeamNameSize);
  std::memcpy(m_loggedTeam[1].data(), state.team2, kTeamNameSize);
  m_loggedScore[0] = state.score1;
  m_loggedScore[1] = state.score2;
  m_loggedFormat = state.timeFormat;
  m_loggedValid = true;
}

void MatchSafety::LogEdits(const MatchState& state, int editingTeam) {
  // The first call only records a baseline, so values already present at start are never logged as
  // changes.
  if (!m_loggedValid) {
    TakeLogged(state);
    return;
  }
  const int32_t scores[2] = {state.score1, state.score2};
  const char* teams[2] = {state.team1, state.team2};
  for (int team = 0; team < 2; ++team) {
    if (scores[team] != m_loggedScore[team]) {
      m_log.Append(FormatScoreChange(team + 1, m_loggedScore[team], scores[team]));
      m_loggedScore[team] = scores[team];
    }
    // Scores are checked before this skip, so a score change is logged even while that team's name
    // field has the focus. The name is logged once the field is left, so typing "Tigers" gives one
    // line, not six.
    if (editingTeam == team + 1) continue;
    if (std::memcmp(teams[team], m_loggedTeam[team].data(), kTeamNameSize) != 0) {
      m_log.Append(
          FormatNameChange(team + 1, NameOf(m_loggedTeam[team].data()), NameOf(teams[team])));
      std::memcpy(m_loggedTeam[team].data(), teams[team], kTeamNameSize);
    }
  }
  if (state.timeFormat != m_loggedFormat) {
    m_log.Append(FormatTimeFormatChange(m_loggedFormat, state.timeFormat));
    m_loggedFormat = state.timeFormat;
  }
}

void MatchSafety::LogSockets(const PanelLink& link, const PanelConfig& config) {
  for (int index = 0; index < kSocketCount; ++index) {
    const ClientSocket& socket = link.Socket(index);
    const ClientSocketState state = socket.State();
    ClientSocketState& last = m_socketStates[static_cast<std::size_t>(index)];
    if (state == last) continue;
    // Sockets are grouped per panel in runs of kSlotsPerPanel; the remainder picks the port slot
    // inside that panel's entry.
    const int panel = index / kSlotsPerPanel;
    const PanelEntry& entry = config.entries[panel];
    const uint32_t error = socket.LastError();
    const std::string errorText = error != 0 ? SystemErrorText(error) : std::string();
    SocketChange change;
    change.panel = panel + 1;
    // A socket that has no port of its own yet is reported with its configured slot port.
    change.port = socket.Port() != 0 ? socket.Port() : entry.portSlots[index % kSlotsPerPanel].port;
    change.address = std::string_view(entry.address, strnlen(entry.address, kAddressSize));
    change.from = StateName(last);
    change.to = StateName(state);
    change.error = error;
    change.errorText = errorText;
    m_log.Append(FormatSocketChange(change));
    // The stored state is updated after each line, so a state that changes and changes back
    // between two calls logs nothing.
    last = state;
  }
}

void MatchSafety::LogLinkLevel(LinkLevel level) {
  if (level == m_loggedLevel) return;
  m_log.Append(FormatLinkLevelChange(LevelName(m_loggedLevel), LevelName(level)));
  m_loggedLevel = level;
}

void MatchSafety::LogPanelAlarm(const PanelAlarmLine& line) {
  m_log.Append(FormatPanelAlarm(line));
}

void MatchSafety::LogConfiguration(const PanelConfig& config) {
  for (int panel = 0; panel < kPanelCount; ++panel) {
    const PanelEntry& entry = config.entries[panel];
    std::string line = "configuration panel " + std::to_string(panel + 1) + ": ";
    line += IsPanelActive(entry) ? "used" : "not used";
    line += ", address \"";
    line.append(entry.address, strnlen(entry.address, kAddressSize));
    line += "\", ports \"";
    line.append(entry.ports, strnlen(entry.ports, kPortsTextSize));
    line += "\"";
    m_log.Append(line);
  }
}

void MatchSafety::MatchStateSaved(bool ok, int errorNumber) {
  m_log.Append(FormatSaveResult(kMatchStateFileName, ok, errorNumber));
  // A failed save keeps the journal: it is the only copy of the match left.
  if (ok && !m_journal.Remove()) m_log.Append("journal could not be removed");
}
