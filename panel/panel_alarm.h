#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "panel/client_socket_fields.h"

// The configured port slots and which of them are connected, one bit per
// socket index (bit 4p+k for slot k of panel p).
struct SlotSet {
  uint16_t configured = 0;
  uint16_t connected = 0;
};

// What happened to a panel alarm.
enum class PanelAlarmChange {
  Raised,        // a configured slot is down while the clock runs
  Back,          // its connection is back
  Acknowledged,  // the operator has seen it
  Unconfigured,  // the configuration no longer has the slot
};

struct PanelAlarmEvent {
  PanelAlarmChange change;
  int socket;         // SocketIndex(panel, slot)
  int64_t downSince;  // seconds count at which the slot was first seen down
};

// Decides when a dark panel needs the operator: a configured slot that drops
// while the clock runs, or that is down when the clock starts (one that never
// connected included), raises an alarm. It stays until the slot is back or the
// operator acknowledges it; an acknowledged slot raises nothing more until it
// has been connected again. Nothing is raised while the clock is stopped.
// Plain state fed by polling, so it neither blocks nor touches the link.
class PanelAlarmWatch {
 public:
  // One poll: the slots as they stand, whether the clock runs, and the time.
  // Returns the alarms raised and cleared by it, in socket order.
  std::vector<PanelAlarmEvent> Update(SlotSet seen, bool running, int64_t now);
  // Clears every raised alarm; returns them.
  std::vector<PanelAlarmEvent> Acknowledge();

  // Raised alarms in socket order.
  [[nodiscard]] std::vector<PanelAlarmEvent> Active() const;
  [[nodiscard]] bool Any() const;

 private:
  struct Slot {
    bool watched = false;  // configured at the last poll
    bool up = false;       // connected at the last poll
    bool raised = false;
    bool acknowledged = false;
    int64_t downSince = 0;
  };
  std::array<Slot, kSocketCount> m_slots{};
  bool m_running = false;
};
