/*
 * Turns match and panel state into the JSON state document. SnapshotOf copies the match fields and
 * LinkStateOf adds each configured slot's connection state; BuildStateDocument writes the version,
 * the sequence, two teams and the clock, plus the link only when the snapshot has one, as compact
 * JSON. Team names and panel addresses pass through AnsiToQString with explicit lengths.
 */
#include "feed/state_document.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <algorithm>
#include <cstring>

#include "match/clock_texts.h"
#include "match/match_state.h"
#include "panel/client_socket_fields.h"
#include "panel/panel_config.h"
#include "panel/panel_link.h"
#include "platform/ui/ansi_text.h"

namespace {

QString TeamName(const std::string& bytes) { return AnsiToQString(bytes.data(), bytes.size()); }

// Partial and Full have their own names; None, and any value outside the enum, reach the final
// "none".
const char* LevelName(LinkLevel level) {
  switch (level) {
    case LinkLevel::Partial:
      return "partial";
    case LinkLevel::Full:
      return "full";
    case LinkLevel::None:
      break;
  }
  return "none";
}

QJsonObject TeamObject(const std::string& name, int32_t score) {
  return QJsonObject{{QStringLiteral("name"), TeamName(name)}, {QStringLiteral("score"), score}};
}

QJsonObject ClockObject(const FeedSnapshot& snapshot) {
  // A negative elapsed time is clamped to 0 for the texts only; the elapsedSeconds field keeps the
  // raw value, so -3 gives texts for 0 and a field of -3.
  const ClockTexts texts =
      FormatClockTexts(std::max<int64_t>(snapshot.elapsedSeconds, 0), snapshot.timeFormat);
  return QJsonObject{
      {QStringLiteral("elapsedSeconds"), static_cast<qint64>(snapshot.elapsedSeconds)},
      {QStringLiteral("running"), snapshot.running},
      {QStringLiteral("timeFormat"), snapshot.timeFormat},
      {QStringLiteral("large"),
       texts.large ? QJsonValue(QString::fromStdString(*texts.large)) : QJsonValue()},
      {QStringLiteral("small"), QString::fromStdString(texts.small)},
  };
}

QJsonObject LinkObject(const FeedLinkState& link) {
  QJsonArray panels;
  for (const FeedPanelSlot& slot : link.panels) {
    panels.append(QJsonObject{
        {QStringLiteral("panel"), slot.panel},
        {QStringLiteral("slot"), slot.slot},
        {QStringLiteral("address"), AnsiToQString(slot.address.data(), slot.address.size())},
        {QStringLiteral("port"), static_cast<qint64>(slot.port)},
        {QStringLiteral("connected"), slot.connected},
    });
  }
  return QJsonObject{{QStringLiteral("level"), QString::fromLatin1(LevelName(link.level))},
                     {QStringLiteral("panels"), panels}};
}

}  // namespace

FeedSnapshot SnapshotOf(const MatchState& match) {
  FeedSnapshot snapshot;
  // strnlen stops at the first NUL or at kTeamNameSize, so a name filling its whole buffer without
  // a terminator is still read no further than the buffer.
  snapshot.team1.assign(match.team1, strnlen(match.team1, kTeamNameSize));
  snapshot.team2.assign(match.team2, strnlen(match.team2, kTeamNameSize));
  snapshot.score1 = match.score1;
  snapshot.score2 = match.score2;
  snapshot.elapsedSeconds = match.elapsedSeconds;
  // Only a runFlag of exactly 1 counts as running; 0, 2 or any other value counts as stopped.
  snapshot.running = match.runFlag == 1;
  snapshot.timeFormat = match.timeFormat;
  return snapshot;
}

FeedLinkState LinkStateOf(const PanelLink& link, const PanelConfig& config) {
  FeedLinkState state;
  state.level = link.CurrentLevel();
  ForEachConfiguredSlot(config, [&](int panel, int slot, const PanelEntry& entry) {
    const bool connected =
        link.Socket(SocketIndex(panel, slot)).State() == ClientSocketState::Connected;
    // Panel and slot become 1-based in the document, and connected reflects the slot's socket
    // state at this moment.
    state.panels.push_back(
        {panel + 1, slot + 1, PanelAddress(entry), SlotPort(entry, slot), connected});
  });
  return state;
}

QByteArray BuildStateDocument(const FeedSnapshot& snapshot, uint64_t sequence) {
  QJsonObject document{
      {QStringLiteral("version"), kStateDocumentVersion},
      {QStringLiteral("sequence"), static_cast<qint64>(sequence)},
      {QStringLiteral("teams"), QJsonArray{TeamObject(snapshot.team1, snapshot.score1),
                                           TeamObject(snapshot.team2, snapshot.score2)}},
      {QStringLiteral("clock"), ClockObject(snapshot)},
  };
  // Without link state the key is absent, not null.
  if (snapshot.link) document.insert(QStringLiteral("link"), LinkObject(*snapshot.link));
  // Compact output has no spaces, so a field appears as "version":1.
  return QJsonDocument(document).toJson(QJsonDocument::Compact);
}
