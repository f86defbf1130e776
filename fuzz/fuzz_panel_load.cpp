// Any file content loads into a configuration whose bytes are the file's first
// 1113 except for the rebuilt port slots and panel 1's enable byte; every
// first slot holds a port, and the slots' reserved bytes are 0.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_work_folder.h"
#include "panel/panel_config.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool InSlots(std::size_t offset) {
  for (int p = 0; p < kPanelCount; ++p) {
    const std::size_t slots =
        offsetof(PanelConfig, entries) + p * sizeof(PanelEntry) + offsetof(PanelEntry, portSlots);
    if (offset >= slots && offset < slots + sizeof(PanelEntry::portSlots)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  EnterFuzzWorkFolder(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  WriteFuzzInput(kPanelConfigFileName, data, size);
  static PanelConfig config;
  LoadPanelConfig(config);

  Check(config.entries[0].enable == 1);
  for (const PanelEntry& entry : config.entries) {
    Check(entry.portSlots[0].port != 0);
    for (const PortSlot& slot : entry.portSlots) Check(slot.reserved == 0);
    Check(PanelAddress(entry).size() <= kAddressSize);
  }
  const auto* image = reinterpret_cast<const uint8_t*>(&config);
  const std::size_t used = size < kPanelConfigSize ? size : kPanelConfigSize;
  const std::size_t firstEnable = offsetof(PanelConfig, entries);
  for (std::size_t i = 0; i < kPanelConfigSize; ++i) {
    if (i == firstEnable || InSlots(i)) continue;
    Check(image[i] == (i < used ? data[i] : 0));
  }
  return 0;
}
