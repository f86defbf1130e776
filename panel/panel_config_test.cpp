#include "panel/panel_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "match/test_work_folder.h"

namespace {

using Ports = std::array<uint32_t, kSlotsPerPanel>;

constexpr std::size_t kEntryOffset[kPanelCount] = {133, 378, 623, 868};
constexpr std::size_t kEnableAt = 0, kAddressAt = 1, kPortsAt = 61, kSlotsAt = 225;

Ports PortsOf(const PanelEntry& entry) {
  Ports ports{};
  for (int k = 0; k < kSlotsPerPanel; ++k) ports[k] = entry.portSlots[k].port;
  return ports;
}

// Distinct non-zero bytes everywhere, so a byte zeroed or moved shows.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i % 251 + 1);
  return bytes;
}

// A full-size image with the given texts in entry 0 and everything else zero.
Bytes ImageWithPorts(const char* ports) {
  Bytes bytes(kPanelConfigSize, 0);
  std::memcpy(&bytes[kEntryOffset[0] + kPortsAt], ports, std::strlen(ports));
  return bytes;
}

class PanelConfigTest : public ::testing::Test {
 protected:
  TestWorkFolder m_folder;
  PanelConfig m_config{};
};

// Without a file: panel 1 on, no addresses, port 700 in each first slot.
TEST_F(PanelConfigTest, NoFileGivesDefaults) {
  std::memset(static_cast<void*>(&m_config), 0x5A, sizeof m_config);
  LoadPanelConfig(m_config);
  for (int p = 0; p < kPanelCount; ++p) {
    SCOPED_TRACE(p);
    const PanelEntry& entry = m_config.entries[p];
    EXPECT_EQ(entry.enable, p == 0 ? 1 : 0);
    EXPECT_EQ(entry.address[0], 0);
    EXPECT_EQ(PortsOf(entry), (Ports{700, 0, 0, 0}));
    EXPECT_FALSE(IsPanelActive(entry));
  }
  for (uint8_t b : m_config.reservedHead) ASSERT_EQ(b, 0);
}

// The port-list scan, case by case, through a real file.
TEST_F(PanelConfigTest, PortsTextScan) {
  struct Case {
    const char* text;
    Ports expected;
  };
  const Case cases[] = {
      {"", {700, 0, 0, 0}},
      {"abc", {700, 0, 0, 0}},
      {"x701", {700, 0, 0, 0}},
      {"701", {701, 0, 0, 0}},
      {"700,701,702,703,704", {700, 701, 702, 703}},
      {"0,701", {700, 701, 0, 0}},
      {"701,0,702", {701, 0, 702, 0}},
      {"701, 702", {701, 702, 0, 0}},
      {"  701,\t702", {701, 702, 0, 0}},
      {"701 ,702", {701, 0, 0, 0}},
      {"701;702", {701, 0, 0, 0}},
      {"701,,702", {701, 0, 0, 0}},
      {"-1", {4294967295u, 0, 0, 0}},
      {"+80,81", {80, 81, 0, 0}},
      {"701,702x,703", {701, 702, 0, 0}},
      {"65536,99999", {65536, 99999, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteFile(kPanelConfigFileName, ImageWithPorts(c.text));
    LoadPanelConfig(m_config);
    EXPECT_EQ(PortsOf(m_config.entries[0]), c.expected);
    // The text itself is never rewritten, even when the default applies.
    EXPECT_STREQ(m_config.entries[0].ports, c.text);
  }
}

// A ports text that fills its field has no terminator: the scan stops at the
// field's end and never reads the reserved bytes behind it.
TEST_F(PanelConfigTest, UnterminatedPortsTextStopsAtFieldEnd) {
  PanelEntry entry{};
  // 36 characters: the last number ends exactly at the field's end.
  const std::string text = "1,2,3," + std::string(29, '0') + "4";
  ASSERT_EQ(text.size(), kPortsTextSize);
  std::memcpy(entry.ports, text.data(), kPortsTextSize);
  std::memset(entry.reserved, '9', sizeof entry.reserved);
  ScanPorts(entry.ports, kPortsTextSize, entry.portSlots);
  EXPECT_EQ(PortsOf(entry), (Ports{1, 2, 3, 4}));

  // The same through a file: digits in the reserved bytes do not join the number.
  entry.ports[kPortsTextSize - 1] = '5';
  Bytes bytes(kPanelConfigSize, 0);
  std::memcpy(&bytes[kEntryOffset[1]], &entry, sizeof entry);
  WriteFile(kPanelConfigFileName, bytes);
  LoadPanelConfig(m_config);
  EXPECT_EQ(PortsOf(m_config.entries[1]), (Ports{1, 2, 3, 5}));
}

// Slots are rebuilt on every load, whatever the file held there, and their
// reserved fifth bytes are 0.
TEST_F(PanelConfigTest, SlotsAreRebuiltFromText) {
  Bytes bytes = Pattern(kPanelConfigSize);
  for (std::size_t at : kEntryOffset) {
    std::memcpy(&bytes[at + kPortsAt], "800,801", 8);
  }
  WriteFile(kPanelConfigFileName, bytes);
  LoadPanelConfig(m_config);
  for (const PanelEntry& entry : m_config.entries) {
    EXPECT_EQ(PortsOf(entry), (Ports{800, 801, 0, 0}));
    for (const PortSlot& slot : entry.portSlots) EXPECT_EQ(slot.reserved, 0);
  }
}

// A full-size file comes back from load and save unchanged except for the
// rebuilt slots and panel 1's enable byte.
TEST_F(PanelConfigTest, FullFileRoundTripKeepsReservedBytes) {
  Bytes original = Pattern(kPanelConfigSize);
  for (std::size_t at : kEntryOffset) {
    std::memcpy(&original[at + kPortsAt], "701,702", 8);
  }
  original[kEntryOffset[0] + kEnableAt] = 0;
  WriteFile(kPanelConfigFileName, original);

  LoadPanelConfig(m_config);
  ASSERT_TRUE(SavePanelConfig(m_config));

  Bytes expected = original;
  expected[kEntryOffset[0] + kEnableAt] = 1;
  for (std::size_t at : kEntryOffset) {
    PortSlot slots[kSlotsPerPanel] = {{701, 0}, {702, 0}, {0, 0}, {0, 0}};
    std::memcpy(&expected[at + kSlotsAt], slots, sizeof slots);
  }
  EXPECT_EQ(ReadFile(kPanelConfigFileName), expected);
}

// A short file fills only its length: here the head and 67 bytes of entry 1;
// the rest is zero before the port and enable rules apply.
TEST_F(PanelConfigTest, ShortFileFillsItsLength) {
  const Bytes file = Pattern(200);
  WriteFile(kPanelConfigFileName, file);
  LoadPanelConfig(m_config);

  Bytes expected(kPanelConfigSize, 0);
  std::copy(file.begin(), file.end(), expected.begin());
  expected[kEntryOffset[0] + kEnableAt] = 1;
  // Entry 1's ports text starts at byte 194 with pattern bytes that are no
  // digits, so every entry falls back to the default port.
  for (std::size_t at : kEntryOffset) {
    const PortSlot slot{kDefaultPort, 0};
    std::memcpy(&expected[at + kSlotsAt], &slot, sizeof slot);
  }
  EXPECT_EQ(ImageOf(m_config), expected);
}

// A longer file gives its first 1113 bytes; the next save cuts it to 1113.
TEST_F(PanelConfigTest, LongFileIsCutBySave) {
  Bytes file = ImageWithPorts("701");
  file.resize(2000, '7');
  WriteFile(kPanelConfigFileName, file);
  LoadPanelConfig(m_config);
  EXPECT_EQ(PortsOf(m_config.entries[0]), (Ports{701, 0, 0, 0}));
  ASSERT_TRUE(SavePanelConfig(m_config));
  EXPECT_EQ(ReadFile(kPanelConfigFileName).size(), kPanelConfigSize);
}

// A first row switched off in the dialog is saved as 0, and the reload that
// follows switches it on again.
TEST_F(PanelConfigTest, FirstPanelOffIsSavedButReloadsOn) {
  LoadPanelConfig(m_config);
  m_config.entries[0].enable = 0;
  std::strcpy(m_config.entries[0].ports, "900");  // edited text, slots not yet rebuilt
  ASSERT_TRUE(SavePanelConfig(m_config));
  const Bytes saved = ReadFile(kPanelConfigFileName);
  EXPECT_EQ(saved[kEntryOffset[0] + kEnableAt], 0);
  uint32_t savedPort = 0;
  std::memcpy(&savedPort, &saved[kEntryOffset[0] + kSlotsAt], 4);
  EXPECT_EQ(savedPort, 700u);

  LoadPanelConfig(m_config);
  EXPECT_EQ(m_config.entries[0].enable, 1);
  EXPECT_EQ(PortsOf(m_config.entries[0]), (Ports{900, 0, 0, 0}));
}

// Enabled and active, as the link uses them.
TEST_F(PanelConfigTest, PanelTerms) {
  PanelEntry entry{};
  entry.portSlots[0].port = 700;
  EXPECT_FALSE(IsPanelEnabled(entry));
  std::strcpy(entry.address, "10.0.0.5");
  EXPECT_FALSE(IsPanelActive(entry));
  entry.enable = 7;  // any non-zero value counts as on
  EXPECT_TRUE(IsPanelEnabled(entry));
  EXPECT_TRUE(IsPanelActive(entry));
  entry.address[0] = 0;
  EXPECT_TRUE(IsPanelEnabled(entry));
  EXPECT_FALSE(IsPanelActive(entry));
}

// The configured slots are the non-zero ports of enabled panels with an
// address, visited in index order; a visitor returning false ends the walk,
// and an entry changed during the walk counts as it then stands.
TEST_F(PanelConfigTest, ForEachConfiguredSlotVisitsConfiguredSlotsInOrder) {
  using Slots = std::vector<std::pair<int, int>>;
  auto set = [&](int panel, uint8_t enable, const char* address, Ports ports) {
    PanelEntry& entry = m_config.entries[panel];
    entry.enable = enable;
    std::strcpy(entry.address, address);
    for (int k = 0; k < kSlotsPerPanel; ++k) entry.portSlots[k].port = ports[k];
  };
  set(0, 1, "10.0.0.1", {700, 0, 702, 0});
  set(1, 0, "10.0.0.2", {700, 701, 0, 0});  // switched off
  set(2, 7, "", {700, 0, 0, 0});            // no address
  set(3, 7, "panel.local", {0, 0, 0, 703});

  Slots visited;
  ForEachConfiguredSlot(m_config, [&](int panel, int slot, const PanelEntry& entry) {
    EXPECT_EQ(&entry, &m_config.entries[panel]);
    visited.emplace_back(panel, slot);
  });
  EXPECT_EQ(visited, (Slots{{0, 0}, {0, 2}, {3, 3}}));

  visited.clear();
  ForEachConfiguredSlot(m_config, [&](int panel, int slot, const PanelEntry&) {
    visited.emplace_back(panel, slot);
    return visited.size() < 2;
  });
  EXPECT_EQ(visited, (Slots{{0, 0}, {0, 2}}));

  visited.clear();
  ForEachConfiguredSlot(m_config, [&](int panel, int slot, const PanelEntry&) {
    visited.emplace_back(panel, slot);
    m_config.entries[0].enable = 0;
  });
  EXPECT_EQ(visited, (Slots{{0, 0}, {3, 3}}));
}

// An address without a terminator is taken up to its field's end.
TEST_F(PanelConfigTest, AddressUpToFieldEnd) {
  PanelEntry entry{};
  std::strcpy(entry.address, "panel.local");
  EXPECT_EQ(PanelAddress(entry), "panel.local");
  std::memset(entry.address, 'a', kAddressSize);
  std::memset(entry.ports, 'p', kPortsTextSize);
  EXPECT_EQ(PanelAddress(entry), std::string(kAddressSize, 'a'));
}

}  // namespace
