#include "panel/panel_config.h"

#include <cstdio>
#include <cstring>

#include "match/atomic_file.h"

void ScanPorts(const char* text, std::size_t capacity, PortSlot (&out)[kSlotsPerPanel]) {
  std::memset(out, 0, sizeof out);
  // The scan needs a terminator; a field filled to its end has none, so the
  // text is copied into a terminated buffer first and never read past its field.
  std::string terminated;
  if (capacity > 0) terminated.assign(text, strnlen(text, capacity));
  unsigned ports[kSlotsPerPanel] = {};
  std::sscanf(terminated.c_str(), "%u,%u,%u,%u", &ports[0], &ports[1], &ports[2], &ports[3]);
  // Numbers the scan did not reach stay 0, which is also the unused slot.
  for (int k = 0; k < kSlotsPerPanel; ++k) out[k].port = ports[k];
}

void LoadPanelConfig(PanelConfig& config) {
  std::memset(static_cast<void*>(&config), 0, sizeof config);
  if (std::FILE* file = std::fopen(kPanelConfigFileName, "rb")) {
    // The count read is not examined: a short file fills only its own length.
    (void)std::fread(&config, 1, sizeof config, file);
    std::fclose(file);
  }
  for (PanelEntry& entry : config.entries) {
    ScanPorts(entry.ports, kPortsTextSize, entry.portSlots);
    if (entry.portSlots[0].port == 0) entry.portSlots[0].port = kDefaultPort;
  }
  config.entries[0].enable = 1;
}

bool SavePanelConfig(const PanelConfig& config) {
  return WriteFileAtomically(kPanelConfigFileName, &config, sizeof config);
}

bool IsPanelEnabled(const PanelEntry& entry) { return entry.enable != 0; }

bool IsPanelActive(const PanelEntry& entry) {
  return IsPanelEnabled(entry) && entry.address[0] != '\0';
}

std::string PanelAddress(const PanelEntry& entry) {
  return std::string(entry.address, strnlen(entry.address, kAddressSize));
}
