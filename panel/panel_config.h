#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

// Which panels the program feeds and how to reach them. The byte image is the
// content of KelvoTCP.cfg: packed, little-endian, 1113 bytes.
//
//   PanelConfig: 133-byte reserved head, then four 245-byte entries at
//                133, 378, 623 and 868.
//   PanelEntry:  offset 0 enable byte, 1 address text (60), 61 ports text (36),
//                97 reserved (128), 225 four 5-byte port slots.
//   PortSlot:    32-bit port (0 = unused), one reserved byte.
//
// The reserved bytes are never interpreted; they pass through load and save.
// The port slots are derived from the ports text on every load.

#pragma pack(push, 1)

struct PortSlot {
  uint32_t port;
  uint8_t reserved;
};

inline constexpr std::size_t kAddressSize = 60;
inline constexpr std::size_t kPortsTextSize = 36;
inline constexpr int kPanelCount = 4;
inline constexpr int kSlotsPerPanel = 4;

struct PanelEntry {
  uint8_t enable;
  char address[kAddressSize];
  char ports[kPortsTextSize];
  uint8_t reserved[128];
  PortSlot portSlots[kSlotsPerPanel];
};

struct PanelConfig {
  uint8_t reservedHead[133];
  PanelEntry entries[kPanelCount];

  PanelConfig() = default;
  // Sockets keep references into the entries: the record never moves or copies.
  PanelConfig(const PanelConfig&) = delete;
  PanelConfig& operator=(const PanelConfig&) = delete;
};

#pragma pack(pop)

static_assert(sizeof(PortSlot) == 5);
static_assert(sizeof(PanelEntry) == 245);
static_assert(offsetof(PanelEntry, enable) == 0);
static_assert(offsetof(PanelEntry, address) == 1);
static_assert(offsetof(PanelEntry, ports) == 61);
static_assert(offsetof(PanelEntry, reserved) == 97);
static_assert(offsetof(PanelEntry, portSlots) == 225);

inline uint32_t SlotPort(const PanelEntry& entry, int slot) { return entry.portSlots[slot].port; }
static_assert(sizeof(PanelConfig) == 1113);
static_assert(offsetof(PanelConfig, entries) + 0 * sizeof(PanelEntry) == 133);
static_assert(offsetof(PanelConfig, entries) + 1 * sizeof(PanelEntry) == 378);
static_assert(offsetof(PanelConfig, entries) + 2 * sizeof(PanelEntry) == 623);
static_assert(offsetof(PanelConfig, entries) + 3 * sizeof(PanelEntry) == 868);

inline constexpr std::size_t kPanelConfigSize = sizeof(PanelConfig);

// The panel configuration lives in KelvoTCP.cfg in the working directory as the
// raw 1113-byte image of PanelConfig.
inline constexpr char kPanelConfigFileName[] = "KelvoTCP.cfg";

// The port a panel's first slot takes when its ports text names none (or 0).
inline constexpr uint32_t kDefaultPort = 700;

// Replaces the whole image from the file: zero first, then as many bytes as the
// file holds (at most 1113). Then every entry's port slots are rebuilt from its
// ports text, slot 0 falls back to kDefaultPort, and panel 1 is switched on
// whatever the file said. A missing or short file is not an error.
void LoadPanelConfig(PanelConfig& config);

// Writes the 1113 bytes as they stand (slots of the last load, reserved bytes as
// loaded, panel 1's enable byte as the dialog left it). Replaces the file
// atomically: on failure the previous file stays as it was.
[[nodiscard]] bool SavePanelConfig(const PanelConfig& config);

// Fills the four slots from a ports text of `capacity` bytes: all 20 bytes
// zeroed, then up to four decimal numbers separated by single commas, each
// optionally preceded by white space, as scanf's "%u,%u,%u,%u" reads them.
// Number k goes to slot k; the scan ends at the first character that does not
// fit. A text without a terminator inside its field is taken up to the field's
// end. Applies no default.
void ScanPorts(const char* text, std::size_t capacity, PortSlot (&out)[kSlotsPerPanel]);

// An enabled panel has a non-zero enable byte.
bool IsPanelEnabled(const PanelEntry& entry);

// An active panel is enabled and has a non-empty address text.
bool IsPanelActive(const PanelEntry& entry);

// Calls visit(panel, slot, entry) for every configured slot, in index order: a
// non-zero port in an active panel. A visitor that returns bool ends the walk
// by returning false, and the walk then reads nothing more of the
// configuration. The panel's entry is read afresh for every slot, so a visitor
// that lets go of the configuration for a while (the resolver thread during a
// look-up) goes on with the configuration as it then stands.
template <typename Visit>
void ForEachConfiguredSlot(const PanelConfig& config, Visit&& visit) {
  for (int panel = 0; panel < kPanelCount; ++panel) {
    for (int slot = 0; slot < kSlotsPerPanel; ++slot) {
      const PanelEntry& entry = config.entries[panel];
      if (!IsPanelActive(entry)) {
        break;
      }
      if (entry.portSlots[slot].port == 0) {
        continue;
      }
      if constexpr (std::is_same_v<std::invoke_result_t<Visit&, int, int, const PanelEntry&>,
                                   bool>) {
        if (!visit(panel, slot, entry)) {
          return;
        }
      } else {
        visit(panel, slot, entry);
      }
    }
  }
}

// The address text of an entry, taken up to the end of its field when a
// damaged file holds no terminator inside it.
std::string PanelAddress(const PanelEntry& entry);
