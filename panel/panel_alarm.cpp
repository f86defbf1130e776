/*
 * Keeps one record per socket index and turns each poll of configured and connected bits, together
 * with the clock's running flag, into alarm events. Update is the only place an alarm is raised.
 * Acknowledge builds its list from Active and then marks those slots. Any and Active only read the
 * records. The clock flag of the previous poll is kept, so a start is recognised only across two
 * calls.
 */
#include "panel/panel_alarm.h"

#include <cstddef>

namespace {

// Index runs 0 to 15 over the 16-bit set, bit 4p+k for slot k of panel p.
bool HasBit(uint16_t set, int index) { return ((set >> index) & 1U) != 0; }

}  // namespace

std::vector<PanelAlarmEvent> PanelAlarmWatch::Update(SlotSet seen, bool running, int64_t now) {
  std::vector<PanelAlarmEvent> events;
  // True only on the poll where running turns on, since m_running is updated before the loop:
  // polls with false, then true, then true give a start on the second alone.
  const bool clockStarted = running && !m_running;
  m_running = running;
  for (int index = 0; index < kSocketCount; ++index) {
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    if (!HasBit(seen.configured, index)) {
      if (slot.raised) events.push_back({PanelAlarmChange::Unconfigured, index, slot.downSince});
      // Resetting the whole record means a slot configured again counts as first seen, with a
      // fresh downSince.
      slot = Slot{};
      continue;
    }
    if (HasBit(seen.connected, index)) {
      if (slot.raised) events.push_back({PanelAlarmChange::Back, index, slot.downSince});
      slot.watched = true;
      slot.up = true;
      slot.raised = false;
      // Clearing acknowledged here is what lets a later drop raise again.
      slot.acknowledged = false;
      continue;
    }
    // A slot seen for the first time counts as down from now: the program has
    // not fed its panel since it began watching.
    const bool dropped = slot.up || !slot.watched;
    // downSince moves only on the poll where the slot goes down, so later down polls keep the
    // first time: down at 101 and 102 keeps 101.
    if (dropped) slot.downSince = now;
    const bool droppedWhileRunning = slot.up && running;
    slot.watched = true;
    slot.up = false;
    // Needs a drop during this running poll or the clock's start; an acknowledged slot waits until
    // it has connected again.
    if (!slot.raised && !slot.acknowledged && (droppedWhileRunning || clockStarted)) {
      slot.raised = true;
      events.push_back({PanelAlarmChange::Raised, index, slot.downSince});
    }
  }
  return events;
}

std::vector<PanelAlarmEvent> PanelAlarmWatch::Acknowledge() {
  std::vector<PanelAlarmEvent> events = Active();
  for (const PanelAlarmEvent& event : events) {
    Slot& slot = m_slots[static_cast<std::size_t>(event.socket)];
    slot.raised = false;
    slot.acknowledged = true;
  }
  for (PanelAlarmEvent& event : events) event.change = PanelAlarmChange::Acknowledged;
  return events;
}

std::vector<PanelAlarmEvent> PanelAlarmWatch::Active() const {
  std::vector<PanelAlarmEvent> active;
  for (int index = 0; index < kSocketCount; ++index) {
    const Slot& slot = m_slots[static_cast<std::size_t>(index)];
    if (slot.raised) active.push_back({PanelAlarmChange::Raised, index, slot.downSince});
  }
  return active;
}

bool PanelAlarmWatch::Any() const {
  for (const Slot& slot : m_slots)
    if (slot.raised) return true;
  return false;
}
