#pragma once

#include <cstddef>
#include <cstdint>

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
  PortSlot slots[kSlotsPerPanel];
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
static_assert(offsetof(PanelEntry, slots) == 225);
static_assert(sizeof(PanelConfig) == 1113);
static_assert(offsetof(PanelConfig, entries) + 0 * sizeof(PanelEntry) == 133);
static_assert(offsetof(PanelConfig, entries) + 1 * sizeof(PanelEntry) == 378);
static_assert(offsetof(PanelConfig, entries) + 2 * sizeof(PanelEntry) == 623);
static_assert(offsetof(PanelConfig, entries) + 3 * sizeof(PanelEntry) == 868);

inline constexpr std::size_t kPanelConfigSize = sizeof(PanelConfig);
