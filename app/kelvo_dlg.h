#pragma once

#include <QIcon>
#include <QKeySequence>
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ddx/my_dialog.h"
#include "match/match_clock.h"
#include "match/match_state.h"
#include "panel/link_status_view.h"

class KelvoRecords;
class LiveFeed;
class MatchSafety;
class PanelAlarmView;
struct PendingRecovery;
class QFont;

// The pixel (em) size at which `font` has a character cell (ascent plus
// descent) of at most `cellHeight` pixels, as large as possible.
int ClockFontPixelSize(QFont font, int cellHeight);
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QKeyEvent;
class QUndoStack;

// The operator's window, and for the whole run the program itself: the match
// clock with Start, Pause, Reset and Set, the time format, the team names and
// scores, and the link status icon. Its initialisation loads both files and
// starts the link; its two window timers are the program's main loop; its
// window menu opens the configuration; its close prompt saves the match state.
class CKelvoDlg : public MyCDialog, public LinkStatusView {
  // Tests look at the window menu and the status icon's number.
  friend class CKelvoDlgTestApi;

 public:
  // records must outlive the dialog.
  explicit CKelvoDlg(KelvoRecords& records, QWidget* parent = nullptr);
  ~CKelvoDlg() override;

  // The journal and the event log, and a match the operator chose to recover;
  // set before the window is created. Without them (tests) nothing is
  // journaled or logged. `safety` must outlive the dialog.
  void SetSafety(MatchSafety* safety, std::optional<PendingRecovery> recovery);
  // The live feed the window hands the match to, and whose dialog its window
  // menu opens; set before the window is created. Without it (tests) there is
  // no feed. `feed` must outlive the dialog.
  void SetLiveFeed(LiveFeed* feed) { m_feed = feed; }

  // An edit reaches the panels with the next periodic send, and the journal
  // at once.
  void OnDataChanged(int id) override;

  // LinkStatusView: the link's title, and the status icon for the level.
  void ShowLinkLevel(LinkLevel level) override;

  // Runs the window menu's command: 16 to 31 open the configuration; the
  // others are the window's own (minimise, close).
  void OnSysCommand(int command);
  // Ends the program as a confirmed close does, without asking: any prompt or
  // dialog still open is answered with Cancel first. For the termination signals.
  void EndOnRequest();

  // The lines the status icon's tip shows: the link's status text, rebuilt
  // by this call as a hover does, broken to the tip's width.
  QString StatusTipText();
  // The Set command's entry values.
  int32_t Hours() const { return m_hours; }
  int32_t Minutes() const { return m_minutes; }
  int32_t Seconds() const { return m_seconds; }

  // The match-day keys, each a window action that works with the focus in any
  // field; the order is that of the window menu.
  enum class KeyAction { StartPause, Score1Up, Score1Down, Score2Up, Score2Down };
  static constexpr int kKeyActionCount = 5;
  static QKeySequence DefaultKey(KeyAction action);
  // The panel alarm's acknowledge key by default: free on the common desktops
  // and away from the clock and score keys.
  static constexpr Qt::Key kDefaultAcknowledgeKey = Qt::Key_F4;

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
  void BuildKeyActions();
  // The keys the operator can choose, with their defaults, in the order the
  // user's settings keep them.
  struct RemappableKey {
    QAction* action;
    QKeySequence defaultKey;
  };
  std::vector<RemappableKey> RemappableKeys() const;
  // The keys from the user's settings, where chosen there.
  void LoadKeys();
  // The window menu's "Keys…": the operator's choice of keys, kept.
  void OnKeys();
  // The score buttons' tips name their keys.
  void ShowKeyTips();
  // The small "+" and "−" buttons beside the score fields.
  void CreateScoreButtons();
  void RunKeyAction(KeyAction action);
  // Starts or pauses the clock as the enabled one of the two buttons does.
  void ToggleClock();
  // A score one up or down, within what the field accepts, shown in the field
  // and sent at once.
  void StepScore(int team, int delta);
  // Logs score, name and format changes against the ones logged last.
  void LogEdits();
  // Whether `key` is the shortcut of one of the window's actions.
  bool IsWindowKey(const QKeyEvent& key) const;
  void CreateClockFont();
  void RegisterBindings();
  void UpdateEnabling();
  // Whether the control holding `widget` stays enabled in the given run state.
  bool StaysEnabled(const QWidget* widget, bool running) const;
  void FocusControl(int id);
  void ShowWindowMenu(const QPoint& globalPos);
  void ShowStatusTip(const QPoint& globalPos);
  // The status icon for the link level, or the alarm's red one while it blinks.
  void ShowStatusIcon();
  const QPixmap& StatusPixmap(int iconId);
  void CreatePanelAlarm();

  // The window menu's "Configuration": the link check stops while the
  // configuration run has the link suspended.
  void OnConfiguration();
  void ShowEventLog();
  // The window menu's "Panel view": what the panels get, drawn as they draw it.
  void ShowPanelView();
  // Puts a recovered match in place of the one loaded from the file.
  void ApplyRecovery();
  // Hands the match state to the journal when it changed.
  void JournalState();
  // Hands the match and the link's state to the live feed: after a change
  // (published when something differs) or with the display tick.
  enum class FeedReason { Change, Tick };
  void HandToFeed(FeedReason reason);
  // The window menu's "Live feed…".
  void OnLiveFeed();
  void LogClockCommand(const char* command);
  void MatchStateSaved(bool ok, int errorNumber);
  // What an undoable command changes: the clock's part of the match state
  // with its exact start, and the scores.
  struct MatchPoint {
    int32_t runFlag = 0;
    int64_t elapsedSeconds = 0;
    LocalTime startTime{};
    StartCount clockStart;
    int32_t scores[2] = {};
  };
  enum class UndoPart { Clock, Score1, Score2 };
  class MatchCommand;
  MatchPoint CapturePoint() const;
  // Puts a command on the undo stack once it has been carried out.
  void RecordCommand(const QString& text, UndoPart part, const MatchPoint& before);
  // Puts back the part of the match an undo or redo concerns, shows it and
  // sends it at once.
  void RestorePoint(const MatchPoint& point, UndoPart part, const QString& logText);
  // A typed score becomes an undoable step once its field is left.
  void CommitTypedScore(int team);
  void ShowClockTexts();
  void OnStart();
  void OnPause();
  void OnReset();
  void OnSet();
  // The save of a confirmed close; false when the operator chose to keep the
  // program running after a failed save.
  bool SaveForClose();
  enum class FailedSaveChoice { Retry, KeepRunning, CloseWithoutSaving };
  FailedSaveChoice AskAfterFailedSave();

  void RunDisplayTick();
  void RunLinkTick();

  KelvoRecords& m_records;
  // The status icon's tooltip text: rebuilt on each hover and kept, since the
  // tip shows it after the request has been answered.
  std::string m_statusText;
  QIcon m_appIcon;
  int32_t m_hours = 0;
  int32_t m_minutes = 0;
  int32_t m_seconds = 0;
  QMenu* m_windowMenu = nullptr;  // child of this window
  // The key actions, by KeyAction; children of this window.
  QAction* m_keyActions[kKeyActionCount] = {};
  QUndoStack* m_undoStack = nullptr;  // child of this window
  QAction* m_undoAction = nullptr;    // children of this window
  QAction* m_redoAction = nullptr;
  QAction* m_acknowledgeAction = nullptr;  // child of this window
  // The scores as the undo stack last took them; a typed score differs until
  // its field is left.
  int32_t m_committedScores[2] = {};
  // Set while an undo or redo puts a step back: the focus moves it causes
  // must not push a step of their own.
  bool m_restoring = false;
  // The score buttons: team 1 "+", "−", team 2 "+", "−"; children of this window.
  QPushButton* m_scoreButtons[4] = {};
  // The status icon last set for the link level (the template's until the
  // level first changes).
  int m_linkIconId;
  // Set once a termination request is ending the program: nobody is left to
  // answer a prompt.
  bool m_ending = false;
  MatchSafety* m_safety = nullptr;  // not owned; null without journal and log
  LiveFeed* m_feed = nullptr;       // not owned; null without a feed
  std::unique_ptr<PendingRecovery> m_recovery;
  QWidget* m_eventLogWindow = nullptr;  // child window of this one, made on demand
  QWidget* m_panelView = nullptr;       // child window of this one, made on demand
  // The status icons at their shown size, by icon number, made once each.
  std::map<int, QPixmap> m_statusPixmaps;
  QPixmap m_alarmPixmap;  // the status icon in red, made once
  std::unique_ptr<PanelAlarmView> m_alarm;
  // Controls of this window, looked up once.
  QLabel* m_statusIcon = nullptr;  // 1033
  QLabel* m_smallClock = nullptr;  // 1094
  QLabel* m_largeClock = nullptr;  // 1093
};
