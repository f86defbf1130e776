#pragma once

#include <QString>

#include <cstdint>

// Where the venue's broker is and how this system shows up on it. A secured
// connection would add its fields here and its options to the worker's client
// set-up; plain TCP is all there is for now.
struct BrokerSettings {
  QString host;
  uint16_t port = 1883;
  QString topicPrefix;  // e.g. "kelvo/court-1"; a trailing '/' is dropped
  QString user;         // empty: connect without credentials
  QString password;     // never logged and never part of a status text
};

// The topics a usable set of settings publishes to, or why it is not usable.
struct BrokerTopics {
  QString state;    // <prefix>/state: the match document, retained
  QString status;   // <prefix>/status: "online" or "offline", retained
  QString problem;  // empty when the settings can be used
};

// Checks the settings before anything connects. The prefix must name a topic one
// may publish to: not empty once the trailing slashes are gone, no wildcard ('+',
// '#'), no NUL, and short enough for the longest topic built on it.
[[nodiscard]] BrokerTopics CheckBrokerSettings(const BrokerSettings& settings);
