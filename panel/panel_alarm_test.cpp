/*
 * Checks the alarm watch with tables of polls whose events are compared as short text. Describe
 * writes each event as a letter, socket and downSince. A case runs its steps on a fresh watch,
 * either polling or acknowledging, and names the case and poll on failure.
 */
#include "panel/panel_alarm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Events as "R3@100" (raised, socket 3, down since 100), "B", "A", "U".
std::string Describe(const std::vector<PanelAlarmEvent>& events) {
  std::string text;
  for (const PanelAlarmEvent& event : events) {
    if (!text.empty()) text += ' ';
    switch (event.change) {
      case PanelAlarmChange::Raised:
        text += 'R';
        break;
      case PanelAlarmChange::Back:
        text += 'B';
        break;
      case PanelAlarmChange::Acknowledged:
        text += 'A';
        break;
      case PanelAlarmChange::Unconfigured:
        text += 'U';
        break;
    }
    // A Raised event for socket 3 down since 60 becomes "R3@60"; events are separated by single
    // spaces.
    text += std::to_string(event.socket) + "@" + std::to_string(event.downSince);
  }
  return text;
}

// One poll of a table: the slots, the clock, the time, and what it must raise
// or clear; "ack" acknowledges instead of polling.
struct Step {
  uint16_t configured;
  uint16_t connected;
  bool running;
  int64_t now;
  const char* events;
  // An ack step ignores the other fields of its Step.
  bool ack = false;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

// Each case walks one story of two configured slots (sockets 0 and 1) through
// the watch, poll by poll.
TEST(PanelAlarmWatchTest, RaisesAndClearsAsTheSlotsAndTheClockGo) {
  // Bit i stands for socket i: configured 0b11 with connected 0b01 means socket 0 up and socket 1
  // down.
  const Case cases[] = {
      {"a drop while running raises, coming back clears",
       {{0b11, 0b11, true, 100, ""},
        {0b11, 0b01, true, 101, "R1@101"},
        {0b11, 0b01, true, 102, ""},
        {0b11, 0b11, true, 110, "B1@101"}}},
      {"a drop while stopped raises nothing until the clock starts",
       {{0b11, 0b11, false, 100, ""},
        {0b11, 0b01, false, 101, ""},
        {0b11, 0b01, false, 105, ""},
        {0b11, 0b01, true, 106, "R1@101"}}},
      {"a slot that never connected raises at the clock's start",
       {{0b11, 0b01, false, 100, ""},
        {0b11, 0b01, false, 101, ""},
        {0b11, 0b01, true, 102, "R1@100"}}},
      {"acknowledged, the same drop raises nothing more, a later one does",
       {{0b11, 0b11, true, 100, ""},
        {0b11, 0b00, true, 101, "R0@101 R1@101"},
        {0, 0, true, 102, "A0@101 A1@101", true},
        {0b11, 0b00, true, 103, ""},
        {0b11, 0b00, false, 104, ""},
        {0b11, 0b00, true, 105, ""},
        {0b11, 0b10, true, 106, ""},
        {0b11, 0b00, true, 107, "R1@107"}}},
      {"a raised alarm stays while the clock is paused",
       {{0b11, 0b11, true, 100, ""},
        {0b11, 0b10, true, 101, "R0@101"},
        {0b11, 0b10, false, 102, ""},
        {0b11, 0b11, false, 103, "B0@101"}}},
      {"a slot taken out of the configuration clears its alarm",
       {{0b11, 0b11, true, 100, ""},
        {0b11, 0b01, true, 101, "R1@101"},
        {0b01, 0b01, true, 102, "U1@101"},
        {0b01, 0b01, true, 103, ""}}},
      {"nothing configured raises nothing",
       {{0, 0, false, 100, ""}, {0, 0, true, 101, ""}, {0, 0, true, 102, ""}}},
  };
  for (const Case& c : cases) {
    // A fresh watch starts with the clock stopped, so a first poll that runs counts as a start;
    // connected slots still raise nothing then.
    PanelAlarmWatch watch;
    int poll = 0;
    for (const Step& step : c.steps) {
      const std::vector<PanelAlarmEvent> events =
          step.ack ? watch.Acknowledge()
                   : watch.Update({step.configured, step.connected}, step.running, step.now);
      // The poll number counts acknowledge steps too.
      EXPECT_EQ(Describe(events), step.events) << c.name << ", poll " << poll;
      ++poll;
    }
  }
}

// The active alarms are those raised and neither back nor acknowledged.
TEST(PanelAlarmWatchTest, ActiveListsTheRaisedAlarms) {
  PanelAlarmWatch watch;
  EXPECT_FALSE(watch.Any());
  (void)watch.Update({0b1010, 0b1010}, true, 50);
  (void)watch.Update({0b1010, 0b0000}, true, 60);
  EXPECT_TRUE(watch.Any());
  EXPECT_EQ(Describe(watch.Active()), "R1@60 R3@60");
  (void)watch.Update({0b1010, 0b0010}, true, 70);
  EXPECT_EQ(Describe(watch.Active()), "R3@60");
  EXPECT_EQ(Describe(watch.Acknowledge()), "A3@60");
  EXPECT_FALSE(watch.Any());
  // Nothing is left raised, so a second acknowledge returns no events.
  EXPECT_TRUE(watch.Acknowledge().empty());
}

}  // namespace
