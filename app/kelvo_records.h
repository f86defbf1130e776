#pragma once

#include <QFont>
#include <chrono>

#include "match/match_clock.h"
#include "match/match_state.h"
#include "panel/panel_config.h"
#include "panel/panel_link.h"

// Everything the program keeps for its whole run: the match state, the panel
// configuration, the panel link (sixteen sockets, packet buffer, link levels,
// resolver thread) and the large clock font. The application creates one and
// hands it to the dialogs by reference; tests create their own.
//
// Never copied or moved: the link's sockets and its resolver thread keep
// references into the configuration and the match state. Members are destroyed
// in reverse order, so the link (and with it the resolver thread) is gone
// before the records it reads.
class KelvoRecords {
 public:
  // The clock must outlive the records. resolverPass is the resolver thread's
  // pause between passes; tests shorten it.
  explicit KelvoRecords(const ClockSource& clock,
                        std::chrono::milliseconds resolverPass = ResolverThread::kPassInterval);
  ~KelvoRecords();
  KelvoRecords(const KelvoRecords&) = delete;
  KelvoRecords& operator=(const KelvoRecords&) = delete;
  KelvoRecords(KelvoRecords&&) = delete;
  KelvoRecords& operator=(KelvoRecords&&) = delete;

  const ClockSource& clock;
  // Aligned, so the record's 4- and 8-byte fields sit on their natural
  // boundaries (the layout puts them at multiples of 4) for whoever reads them.
  alignas(8) MatchState match{};
  // The exact seconds count of the match's start time, beside the record for
  // the run (the record holds only local time, ambiguous in the repeated hour).
  StartCount clockStart;
  PanelConfig config{};
  PanelLink link;
  // Made by the main dialog once, during its initialisation.
  QFont clockFont;
};
