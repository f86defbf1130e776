#pragma once

// Test helpers for the operator program's dialogs: a settable clock, a folder
// that is the working directory, and panels on 127.0.0.1. Modal boxes are
// answered by tests/support/message_box_answerer.h.

#include <QSettings>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/kelvo_dlg.h"
#include "app/kelvo_records.h"
#include "app/panel_alarm_view.h"
#include "match/file_size_limit.h"
#include "match/match_clock.h"
#include "match/match_state.h"
#include "match/test_work_folder.h"
#include "panel/panel_config.h"
#include "panel/state_packet.h"
#include "tests/support/message_box_answerer.h"
#include "tests/support/test_panel_server.h"

// What the tests look at inside the main window.
class CKelvoDlgTestApi {
 public:
  static QMenu* WindowMenu(const CKelvoDlg& dialog) { return dialog.m_windowMenu; }
  static int LinkIconId(const CKelvoDlg& dialog) { return dialog.m_linkIconId; }
  // The status icon's tooltip text as last built.
  static const std::string& StatusText(const CKelvoDlg& dialog) { return dialog.m_statusText; }
  static QAction* UndoAction(const CKelvoDlg& dialog) { return dialog.m_undoAction; }
  static QAction* RedoAction(const CKelvoDlg& dialog) { return dialog.m_redoAction; }
  // One display tick, as the timer runs it.
  static void Tick(CKelvoDlg& dialog) { dialog.RunDisplayTick(); }
  static PanelAlarmView& Alarm(const CKelvoDlg& dialog) { return *dialog.m_alarm; }
  // The score buttons: team 1 "−", "+", team 2 "−", "+".
  static QPushButton* ScoreButton(const CKelvoDlg& dialog, int index) {
    return dialog.m_scoreButtons[index];
  }
};

namespace app_test {

// A copy of a field of a packed record: the test macros bind references,
// which a packed field cannot take.
template <typename T>
T Value(T field) {
  return field;
}

// Local time in UTC, so seconds and calendar times map one to one.
class FixedClock final : public ClockSource {
 public:
  FixedClock() {
    setenv("TZ", "UTC", 1);
    tzset();
    Set(1'700'000'000);
  }
  LocalTime Now() const override { return m_now; }
  void Set(int64_t seconds) {
    m_seconds = seconds;
    m_now = *SecondsToLocalTime(seconds);
  }
  void Advance(int64_t seconds) { Set(m_seconds + seconds); }

 private:
  int64_t m_seconds = 0;
  LocalTime m_now{};
};

// A panel row for KelvoTCP.cfg.
struct PanelRow {
  int row;
  const char* address;
  std::string ports;
  uint8_t enable = 1;
};

inline void WritePanelConfig(const std::vector<PanelRow>& rows) {
  PanelConfig config{};
  for (const PanelRow& r : rows) {
    PanelEntry& entry = config.entries[r.row];
    entry.enable = r.enable;
    std::strncpy(entry.address, r.address, sizeof entry.address - 1);
    std::strncpy(entry.ports, r.ports.c_str(), sizeof entry.ports - 1);
  }
  if (!SavePanelConfig(config)) std::abort();
}

// The match state images a panel received on its first connection, or on the
// given one.
inline std::vector<std::vector<unsigned char>> Packets(TestPanelServer& panel, int connection) {
  panel.ReadAvailable();
  std::vector<std::vector<unsigned char>> packets;
  if (connection >= panel.AcceptedCount()) return packets;
  const std::vector<unsigned char>& bytes = panel.Received(connection);
  for (std::size_t at = 0; at + kStatePacketSize <= bytes.size(); at += kStatePacketSize)
    packets.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + kStatePacketSize));
  return packets;
}

inline int32_t Int32At(const std::vector<unsigned char>& packet, std::size_t offset) {
  int32_t value;
  std::memcpy(&value, packet.data() + offset, sizeof value);
  return value;
}

inline int64_t Int64At(const std::vector<unsigned char>& packet, std::size_t offset) {
  int64_t value;
  std::memcpy(&value, packet.data() + offset, sizeof value);
  return value;
}

// Offsets of match state fields in a packet.
inline constexpr std::size_t kPacketRunFlag = 4;
inline constexpr std::size_t kPacketScore1 = 108;
inline constexpr std::size_t kPacketElapsed = 120;

// The main window in the test's working folder, created as the program does
// at start: the records, then the dialog, shown.
class MainDialogTest : public ::testing::Test {
 protected:
  // `feed`, when given, is the live feed the window hands the match to.
  void StartDialog(LiveFeed* feed = nullptr) {
    // The user's settings (the chosen keys) live in the test's folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(m_folder.Path()));
    m_records = std::make_unique<KelvoRecords>(m_clock, std::chrono::milliseconds(20));
    m_dialog = std::make_unique<CKelvoDlg>(*m_records);
    m_dialog->SetLiveFeed(feed);
    ASSERT_TRUE(m_dialog->Create());
    m_dialog->show();
  }

  void StopDialog() {
    m_dialog.reset();
    m_records.reset();
  }

  void TearDown() override { StopDialog(); }

  TestWorkFolder m_folder;
  FixedClock m_clock;
  std::unique_ptr<KelvoRecords> m_records;
  std::unique_ptr<CKelvoDlg> m_dialog;
};

}  // namespace app_test
