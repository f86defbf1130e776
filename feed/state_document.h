#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "panel/link_status_view.h"

struct MatchState;
struct PanelConfig;
class PanelLink;

// The match as the live feed, the venue broker and the panel emulator's --json
// publish it: one JSON object, compact, UTF-8, on one line.
//
//   {"version":1, "sequence":N,
//    "teams":[{"name":"…","score":N},{"name":"…","score":N}],
//    "clock":{"elapsedSeconds":N, "running":bool, "timeFormat":N,
//             "large":"12:34" or null, "small":"00:12:34"},
//    "link":{"level":"none"|"partial"|"full",
//            "panels":[{"panel":1,"slot":1,"address":"…","port":N,"connected":bool},…]}}
//
// A reader checks "version" and ignores members it does not know; members are
// only ever added under the same version. "large" is null for a time format
// that has none: the panels keep what they showed before. "link" is absent
// where there is no panel link (the panel emulator, which only receives).
inline constexpr int kStateDocumentVersion = 1;

// One configured port slot of a panel and whether its socket is connected.
struct FeedPanelSlot {
  int panel = 0;  // 1 to 4, as the configuration dialog numbers the rows
  int slot = 0;   // 1 to 4, the position in the panel's ports text
  std::string address;
  uint32_t port = 0;
  bool connected = false;

  bool operator==(const FeedPanelSlot&) const = default;
};

struct FeedLinkState {
  LinkLevel level = LinkLevel::None;
  std::vector<FeedPanelSlot> panels;

  bool operator==(const FeedLinkState&) const = default;
};

// What the document is made of: a copy, so it can be compared with the one
// published last and outlives the records it was taken from.
struct FeedSnapshot {
  std::string team1;  // Windows-1250 bytes, as the match state holds them
  std::string team2;
  int32_t score1 = 0;
  int32_t score2 = 0;
  int64_t elapsedSeconds = 0;
  bool running = false;
  int32_t timeFormat = 0;
  std::optional<FeedLinkState> link;

  bool operator==(const FeedSnapshot&) const = default;
};

// The match part of a snapshot; no link.
FeedSnapshot SnapshotOf(const MatchState& match);
// The link's level and one entry per configured slot, in the link's order.
FeedLinkState LinkStateOf(const PanelLink& link, const PanelConfig& config);

// The document for a snapshot. The clock texts are the ones the operator's
// window and the panels show (FormatClockTexts), of the elapsed seconds
// clamped at 0 as the display tick clamps them.
QByteArray BuildStateDocument(const FeedSnapshot& snapshot, uint64_t sequence);
