#pragma once

#include <QHash>
#include <QIcon>
#include <QString>
#include <cstdint>
#include <string>

#include "ddx/my_dialog.h"
#include "panel/link_status_view.h"

class KelvoRecords;
class QLabel;
class QMenu;
class QAction;

// The operator's window, and for the whole run the program itself: the match
// clock with Start, Pause, Reset and Set, the time format, the team names and
// scores, and the link status icon. Its initialisation loads both files and
// starts the link; its two window timers are the program's main loop; its
// window menu opens the configuration; its close prompt saves the match state.
class CKelvoDlg : public MyCDialog, public LinkStatusView {
 public:
  // records must outlive the dialog.
  explicit CKelvoDlg(KelvoRecords& records, QWidget* parent = nullptr);
  ~CKelvoDlg() override;

  // Edits need no reaction of their own: they reach the panels with the next
  // periodic send.
  void OnDataChanged(int id) override;

  // LinkStatusView
  void SetLinkTitle(const char* title) override;
  void SetLinkIcon(int iconId) override;
  void SetToolTipLimits(int maxWidth, int autoPopMs) override;

  // Runs the window menu's command: 16 to 31 open the configuration; the
  // others are the window's own (minimise, close).
  void OnSysCommand(int command);
  // Ends the program as a confirmed close does, without asking: any prompt or
  // dialog still open is answered with Cancel first. For SIGTERM and SIGINT.
  void EndOnRequest();

  // The window menu, for tests and for the shortcut.
  QMenu* WindowMenu() const { return m_windowMenu; }
  // The status icon's tooltip text as last built, and the lines the tip shows
  // for it (rebuilt by this call, as a hover does).
  const std::string& StatusText() const { return m_statusText; }
  QString StatusTipText();
  // The status icon last set for the link level (134 until the level changes).
  int LinkIconId() const { return m_linkIconId; }
  // The Set command's entry values.
  int32_t Hours() const { return m_hours; }
  int32_t Minutes() const { return m_minutes; }
  int32_t Seconds() const { return m_seconds; }

  static constexpr int kScMinimize = 0xF020;
  static constexpr int kScClose = 0xF060;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, QWidget* control) override;
  void OnOK() override;
  void OnCancel() override;
  void OnTimer(int id) override;

  void contextMenuEvent(QContextMenuEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildWindowMenu();
  void CreateClockFont();
  void RegisterBindings();
  void UpdateEnabling();
  void ShowWindowMenu(const QPoint& globalPos);
  void ShowStatusTip(const QPoint& globalPos);

  void OnStart();
  void OnPause();
  void OnReset();
  void OnSet();
  void SaveAndEnd();

  void RunDisplayTick();
  void RunLinkTick();

  KelvoRecords& m_records;
  // The status icon's tooltip text: rebuilt on each hover and kept, since the
  // tip shows it after the request has been answered.
  std::string m_statusText;
  QIcon m_appIcon;
  // The status icons by resource number, each loaded once: a fresh icon per
  // level change would leave one more scaled image in the pixmap cache.
  QHash<int, QIcon> m_linkIcons;
  int32_t m_hours = 0;
  int32_t m_minutes = 0;
  int32_t m_seconds = 0;
  int m_tipMaxWidth = 600;
  int m_tipAutoPopMs = 20000;
  QMenu* m_windowMenu = nullptr;   // child of this window
  int m_linkIconId = 134;
  // Controls of this window, looked up once.
  QLabel* m_statusIcon = nullptr;  // 1033
  QLabel* m_smallClock = nullptr;  // 1094
  QLabel* m_largeClock = nullptr;  // 1093
};
