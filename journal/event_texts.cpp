/*
 * Builds the one-line texts for panel, clock, score, name, save, signal, journal and recovery
 * events, each returned as a plain string. The public functions only build strings and share no
 * state. The error and step texts come from three file-local helpers, and FormatElapsed supplies
 * the clock times used by the clock and recovery texts. None of them escapes control characters;
 * EventLog's writer does that for any text it is given.
 */
#include "journal/event_texts.h"

#include <signal.h>

#include <cstdio>
#include <cstring>

namespace {

// strerror's text without its thread-unsafe buffer.
std::string ErrorText(int errorNumber) {
  // strerrordesc_np returns null for a number it does not know, so an unknown code still reads as,
  // for example, "error 4242".
  if (const char* text = strerrordesc_np(errorNumber)) return text;
  return "error " + std::to_string(errorNumber);
}

// Trims trailing newlines, carriage returns and spaces, so "Connection refused\r\n" becomes
// "Connection refused"; an empty or all-blank text comes back empty.
std::string_view WithoutLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.remove_suffix(1);
  }
  return text;
}

const char* StepName(JournalStep step) {
  switch (step) {
    case JournalStep::None:
      return "no step";
    case JournalStep::CreateTemp:
      return "creating the temporary file";
    case JournalStep::Write:
      return "writing";
    case JournalStep::SyncFile:
      return "fsync of the file";
    case JournalStep::Close:
      return "closing";
    case JournalStep::Rename:
      return "rename";
    case JournalStep::SyncFolder:
      return "fsync of the folder";
    case JournalStep::Remove:
      return "removing the journal";
  }
  // Reached only for a value outside the named enumerators, such as one cast from a stored number.
  return "unknown step";
}

}  // namespace

std::string FormatElapsed(int64_t seconds) {
  // The magnitude in unsigned arithmetic, so the most negative count has one too.
  const uint64_t magnitude =
      seconds < 0 ? uint64_t{0} - static_cast<uint64_t>(seconds) : static_cast<uint64_t>(seconds);
  char text[48];
  // Hours do not wrap at 24, so 3725 gives "1:02:05", 90000 gives "25:00:00" and -59 gives
  // "-0:00:59".
  std::snprintf(text, sizeof text, "%s%llu:%02u:%02u", seconds < 0 ? "-" : "",
                static_cast<unsigned long long>(magnitude / 3600),
                static_cast<unsigned>(magnitude % 3600 / 60),
                static_cast<unsigned>(magnitude % 60));
  return text;
}

std::string FormatSocketChange(const SocketChange& change) {
  std::string text =
      "panel " + std::to_string(change.panel) + " port " + std::to_string(change.port) + " (";
  text.append(change.address);
  text += "): ";
  text.append(change.from);
  text += " -> ";
  text.append(change.to);
  // The error part is added only for a nonzero error, with two spaces before its trimmed text, for
  // example ", Err: 111  Connection refused".
  if (change.error != 0) {
    text += ", Err: " + std::to_string(change.error) + "  ";
    text.append(WithoutLineEnd(change.errorText));
  }
  return text;
}

// Produces "panel 2 slot 1 (" followed by the address, a colon, the port and ")".
std::string FormatPanelSlot(int panel, int slot, std::string_view address, uint32_t port) {
  std::string text = "panel " + std::to_string(panel) + " slot " + std::to_string(slot) + " (";
  text.append(address);
  return text + ":" + std::to_string(port) + ")";
}

std::string FormatPanelAlarm(const PanelAlarmLine& line) {
  std::string text;
  // There is no default case, so a value outside the four leaves the prefix empty and the line
  // starts with the slot text.
  switch (line.what) {
    case PanelAlarmLog::Raised:
      text = "panel alarm: ";
      break;
    case PanelAlarmLog::Back:
      text = "panel alarm cleared, back: ";
      break;
    case PanelAlarmLog::Acknowledged:
      text = "panel alarm acknowledged: ";
      break;
    case PanelAlarmLog::Unconfigured:
      text = "panel alarm cleared, no longer configured: ";
      break;
  }
  text += FormatPanelSlot(line.panel, line.slot, line.address, line.port);
  text += " down since ";
  text.append(line.downSince);
  return text;
}

std::string FormatClockCommand(std::string_view command, int64_t elapsedSeconds) {
  std::string text = "clock ";
  text.append(command);
  return text + " at " + FormatElapsed(elapsedSeconds);
}

std::string FormatScoreChange(int team, int32_t from, int32_t to) {
  return "score " + std::to_string(team) + ": " + std::to_string(from) + " -> " +
         std::to_string(to);
}

std::string FormatNameChange(int team, std::string_view from, std::string_view to) {
  std::string text = "team " + std::to_string(team) + " name: \"";
  text.append(from);
  text += "\" -> \"";
  text.append(to);
  return text + "\"";
}

std::string FormatTimeFormatChange(int32_t from, int32_t to) {
  return "time format: " + std::to_string(from) + " -> " + std::to_string(to);
}

std::string FormatLinkLevelChange(std::string_view from, std::string_view to) {
  std::string text = "link level: ";
  text.append(from);
  text += " -> ";
  text.append(to);
  return text;
}

std::string FormatSaveResult(std::string_view file, bool ok, int errorNumber) {
  if (ok) return "saved " + std::string(file);
  std::string text = "save of " + std::string(file) + " failed";
  if (errorNumber != 0) text += ": " + ErrorText(errorNumber);
  return text;
}

std::string FormatSignal(int signalNumber) {
  // sigabbrev_np gives the name without its "SIG" prefix, or null for a number it does not know,
  // so 15 gives "signal SIGTERM (15)" and an unknown number gives "signal ? (n)".
  const char* name = sigabbrev_np(signalNumber);
  std::string text = "signal ";
  text += name != nullptr ? "SIG" + std::string(name) : std::string("?");
  return text + " (" + std::to_string(signalNumber) + ")";
}

std::string FormatJournalRefusal(const JournalRead& read) {
  std::string text = "journal ignored: ";
  text += JournalFaultName(read.fault);
  // Only a torn, oversized or unreadable journal gets a detail in parentheses; any other fault
  // shows just its name.
  if (read.fault == JournalFault::Torn) {
    text += " (" + std::to_string(read.size) + " of " + std::to_string(kJournalSize) + " bytes)";
  } else if (read.fault == JournalFault::Oversized) {
    text += " (over " + std::to_string(kJournalSize) + " bytes)";
  } else if (read.fault == JournalFault::Unreadable) {
    text += " (" + ErrorText(read.errorNumber) + ")";
  }
  return text;
}

std::string FormatJournalWriteStatus(const JournalWriteStatus& status) {
  if (status.ok) return "journal writes work again";
  return std::string("journal write failed at ") + StepName(status.step) + ": " +
         ErrorText(status.errorNumber);
}

std::string FormatRecoveryChoice(RecoveryChoice choice, const RecoveryOffer& offer) {
  // Continue reports the offer's continued time and Hold its held time, so the two choices can log
  // different clock values for the same offer.
  switch (choice) {
    case RecoveryChoice::Continue:
      return "recovery: clock continued at " + FormatElapsed(offer.continuedSeconds);
    case RecoveryChoice::Hold:
      return "recovery: clock held at " + FormatElapsed(offer.heldSeconds);
    case RecoveryChoice::Discard:
      return "recovery: discarded, match from KelvoSC.cfg";
  }
  return "recovery: ?";
}
