#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "panel/panel_config.h"

// Writes KelvoTCP.cfg into the working folder with the first panel pointed at
// 127.0.0.1:`port`, with the record's own save function.
inline bool SaveOnePanelConfig(uint16_t port) {
  PanelConfig config{};
  PanelEntry& entry = config.entries[0];
  entry.enable = 1;
  std::strcpy(entry.address, "127.0.0.1");
  std::snprintf(entry.ports, sizeof entry.ports, "%u", unsigned{port});
  return SavePanelConfig(config);
}
