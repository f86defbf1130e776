#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "journal/journal_record.h"
#include "journal/journal_recovery.h"
#include "journal/journal_writer.h"

// The texts of the event log's lines, one function per kind of event, so that
// every caller words the same event the same way. Texts from the caller (names,
// addresses, error texts) go in as they are; the log escapes control characters.

// Match time as the log shows it: hours (unbounded), minutes and seconds,
// "1:02:03"; a negative count with a minus sign.
[[nodiscard]] std::string FormatElapsed(int64_t seconds);

// One socket's change of connection state.
struct SocketChange {
  int panel = 0;  // 1 to 4, as the operator counts them
  uint32_t port = 0;
  std::string_view address;  // the panel's address text
  std::string_view from;     // state names, e.g. "Connecting"
  std::string_view to;
  uint32_t error = 0;          // the socket's last error number (Winsock), 0 for none
  std::string_view errorText;  // the system's text for it; a trailing line end is dropped
};

// "panel 2 port 701 (10.0.0.5): Connecting -> Idle, Err: 10061  Connection refused";
// without the error part when the error number is 0.
[[nodiscard]] std::string FormatSocketChange(const SocketChange& change);

// A panel alarm's change, and the port slot it concerns as configured.
enum class PanelAlarmLog { Raised, Back, Acknowledged, Unconfigured };
struct PanelAlarmLine {
  PanelAlarmLog what = PanelAlarmLog::Raised;
  int panel = 0;  // 1 to 4, as the operator counts them
  int slot = 0;   // 1 to 4, the place of the port in the panel's port list
  std::string_view address;
  uint32_t port = 0;
  std::string_view downSince;  // local time of day, "14:03:12"
};

// "panel 1 slot 2 (10.0.0.5:701)": how the alarm names a port slot, in the
// window and in the log alike.
[[nodiscard]] std::string FormatPanelSlot(int panel, int slot, std::string_view address,
                                          uint32_t port);

// "panel alarm: panel 1 slot 2 (10.0.0.5:701) down since 14:03:12",
// "panel alarm cleared, back: ...", "panel alarm acknowledged: ...",
// "panel alarm cleared, no longer configured: ...".
[[nodiscard]] std::string FormatPanelAlarm(const PanelAlarmLine& line);

// "clock Start at 0:12:05": a clock command and the match time it left.
[[nodiscard]] std::string FormatClockCommand(std::string_view command, int64_t elapsedSeconds);

// "score 1: 3 -> 4"
[[nodiscard]] std::string FormatScoreChange(int team, int32_t from, int32_t to);

// "team 1 name: "Home" -> "Sparta""
[[nodiscard]] std::string FormatNameChange(int team, std::string_view from, std::string_view to);

// "time format: 0 -> 2"
[[nodiscard]] std::string FormatTimeFormatChange(int32_t from, int32_t to);

// "link level: Partial -> Full"
[[nodiscard]] std::string FormatLinkLevelChange(std::string_view from, std::string_view to);

// "saved KelvoSC.cfg", or "save of KelvoSC.cfg failed: No space left on device"
// (without the reason when `errorNumber` is 0).
[[nodiscard]] std::string FormatSaveResult(std::string_view file, bool ok, int errorNumber);

// "signal SIGTERM (15)"
[[nodiscard]] std::string FormatSignal(int signalNumber);

// "journal ignored: torn (97 of 180 bytes)", "journal ignored: bad checksum".
[[nodiscard]] std::string FormatJournalRefusal(const JournalRead& read);

// "journal write failed at fsync of the file: Input/output error", or
// "journal writes work again".
[[nodiscard]] std::string FormatJournalWriteStatus(const JournalWriteStatus& status);

// "recovery: clock continued at 1:02:03", "recovery: clock held at 0:58:00",
// "recovery: discarded, match from KelvoSC.cfg".
[[nodiscard]] std::string FormatRecoveryChoice(RecoveryChoice choice, const RecoveryOffer& offer);
