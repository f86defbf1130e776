#include "app/kelvo_dlg.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSettings>
#include <QShortcut>
#include <QStringList>
#include <QToolTip>
#include <QUndoCommand>
#include <QUndoStack>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>

#include "app/accessible_names.h"
#include "app/cfg_dlg.h"
#include "app/dialog_resources.h"
#include "app/event_log_window.h"
#include "app/kelvo_records.h"
#include "app/keys_dialog.h"
#include "app/match_safety.h"
#include "app/panel_alarm_view.h"
#include "app/panel_view_window.h"
#include "app/recovery_prompt.h"
#include "app/tick_schedule.h"
#include "feed/feed_dialog.h"
#include "feed/live_feed.h"
#include "feed/state_document.h"
#include "journal/event_texts.h"
#include "match/clock_texts.h"
#include "match/match_clock.h"
#include "match/match_file.h"
#include "panel/panel_config.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_box.h"
#include "platform/ui/notify_codes.h"

using namespace KelvoIds;

namespace {

const QString kCaption = QStringLiteral("Kelvo");
// The status icon's tip: the widest line in pixels before it breaks, and how
// long it stays up.
constexpr int kToolTipMaxWidth = 600;
constexpr int kToolTipAutoPopMs = 20000;
// The size at which the status icon shows, as icon statics show theirs.
constexpr int kStatusIconSize = 32;
// The large clock's character height in pixels.
constexpr int kClockCellHeight = 40;

// The score fields take any 32-bit number; a key stops at the largest and at 0,
// so a slip never puts a negative score on the board.
constexpr int32_t kMaxScore = std::numeric_limits<int32_t>::max();

// Enough for a whole match of slips; each step is a few dozen bytes.
constexpr int kUndoLimit = 1000;

// The key actions' menu texts and default keys, by CKelvoDlg::KeyAction.
struct KeyActionInfo {
  const char* text;
  QKeyCombination key;
};
// The names the user's settings keep the keys under: the key actions' in
// KeyAction order, then undo, redo and the alarm's acknowledgement.
const char* const kKeySettingNames[] = {"startPause", "score1Up", "score1Down", "score2Up",
                                        "score2Down", "undo",     "redo",       "acknowledgeAlarm"};
const QKeySequence kUndoKey(Qt::CTRL | Qt::Key_Z);
const QKeySequence kRedoKey(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);

QSettings OpenKeyStore() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kelvo"),
                   QStringLiteral("keys"));
}
const KeyActionInfo kKeyActionInfo[CKelvoDlg::kKeyActionCount] = {
    {"Start/Pause", Qt::Key_F5}, {"Team 1 +1", Qt::Key_F6},      {"Team 1 \u22121", Qt::Key_F7},
    {"Team 2 +1", Qt::Key_F8},   {"Team 2 \u22121", Qt::Key_F9},
};

// The score buttons' places in dialog units, inside the Score frame beside
// the score fields, where the template leaves room: "−" and "+" left of score
// 1, and again right of score 2.
struct ScoreButtonInfo {
  CKelvoDlg::KeyAction action;
  const char* text;
  const char* name;
  QRect units;
};
const ScoreButtonInfo kScoreButtons[] = {
    {CKelvoDlg::KeyAction::Score1Down, "\u2212", "Team 1 score down", QRect(70, 110, 14, 14)},
    {CKelvoDlg::KeyAction::Score1Up, "+", "Team 1 score up", QRect(85, 110, 14, 14)},
    {CKelvoDlg::KeyAction::Score2Down, "\u2212", "Team 2 score down", QRect(207, 110, 14, 14)},
    {CKelvoDlg::KeyAction::Score2Up, "+", "Team 2 score up", QRect(222, 110, 14, 14)},
};

// A field of a packed record as the engine wants it. The engine reads and
// writes bound variables with memcpy, never through the typed pointer, so
// the packing does not matter to it.
template <typename T>
T* PackedField(void* record, std::size_t offset) {
  return reinterpret_cast<T*>(static_cast<char*>(record) + offset);
}

// Breaks a line at blanks so that no piece is wider than maxWidth pixels (a
// single word wider than that stays whole).
QStringList WrapLine(const QString& line, const QFontMetrics& metrics, int maxWidth) {
  if (maxWidth <= 0 || metrics.horizontalAdvance(line) <= maxWidth) return {line};
  QStringList pieces;
  QString current;
  const QStringList words = line.split(QLatin1Char(' '));
  for (const QString& word : words) {
    const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
    if (!current.isEmpty() && metrics.horizontalAdvance(candidate) > maxWidth) {
      pieces << current;
      current = word;
    } else {
      current = candidate;
    }
  }
  pieces << current;
  return pieces;
}

}  // namespace

CKelvoDlg::CKelvoDlg(KelvoRecords& records, QWidget* parent)
    : MyCDialog(kMainDialogTemplate, parent), m_records(records), m_linkIconId(kLinkNotFullIcon) {
  InitKelvoIcons();
  m_appIcon = LoadIconResource(kAppIcon);
}

// One undoable step. It has already been carried out when it is pushed, so
// the stack's first redo does nothing.
class CKelvoDlg::MatchCommand final : public QUndoCommand {
 public:
  MatchCommand(CKelvoDlg& dialog, const QString& text, UndoPart part, const MatchPoint& before,
               const MatchPoint& after)
      : QUndoCommand(text), m_dialog(dialog), m_part(part), m_before(before), m_after(after) {}

  void undo() override {
    m_dialog.RestorePoint(m_before, m_part, QStringLiteral("Undo ") + text());
  }
  void redo() override {
    if (m_done) {
      m_dialog.RestorePoint(m_after, m_part, QStringLiteral("Redo ") + text());
      return;
    }
    m_done = true;
  }

 private:
  CKelvoDlg& m_dialog;
  const UndoPart m_part;
  const MatchPoint m_before;
  const MatchPoint m_after;
  bool m_done = false;
};

CKelvoDlg::~CKelvoDlg() = default;

void CKelvoDlg::SetSafety(MatchSafety* safety, std::optional<PendingRecovery> recovery) {
  m_safety = safety;
  if (m_alarm) m_alarm->SetSafety(safety);
  m_recovery = recovery ? std::make_unique<PendingRecovery>(*recovery) : nullptr;
}

void CKelvoDlg::OnDataChanged(int /*id*/) { JournalState(); }

void CKelvoDlg::JournalState() {
  if (m_safety) m_safety->JournalState(m_records.match, m_records.clockStart.seconds);
  // Every change of the match state passes here: the feed learns of it too.
  HandToFeed(FeedReason::Change);
}

void CKelvoDlg::HandToFeed(FeedReason reason) {
  if (m_feed == nullptr) return;
  FeedSnapshot snapshot = SnapshotOf(m_records.match);
  snapshot.link = LinkStateOf(m_records.link, m_records.config);
  m_feed->Hub().Update(
      snapshot, reason == FeedReason::Tick ? FeedHub::Reason::Tick : FeedHub::Reason::Change);
}

void CKelvoDlg::OnLiveFeed() {
  if (m_feed != nullptr) RunFeedDialog(*m_feed, this);
}

void CKelvoDlg::LogClockCommand(const char* command) {
  if (m_safety) m_safety->Log().Append(FormatClockCommand(command, m_records.match.elapsedSeconds));
}

void CKelvoDlg::MatchStateSaved(bool ok, int errorNumber) {
  if (m_safety) m_safety->MatchStateSaved(ok, errorNumber);
}

void CKelvoDlg::ApplyRecovery() {
  if (!m_recovery) return;
  const std::optional<int64_t> now = m_records.clock.NowSeconds();
  const std::optional<int64_t> startCount =
      ::ApplyRecovery(m_recovery->entry, m_recovery->choice,
                      now.value_or(m_recovery->entry.wallSeconds), m_records.match);
  if (startCount) m_records.clockStart = StartCount{m_records.match.startTime, *startCount};
  m_recovery.reset();
}

bool CKelvoDlg::OnInitDialog() {
  MyCDialog::OnInitDialog();
  m_smallClock = qobject_cast<QLabel*>(RequireControl(kSmallClock));
  m_largeClock = qobject_cast<QLabel*>(RequireControl(kLargeClock));
  m_statusIcon = qobject_cast<QLabel*>(RequireControl(kStatusIcon));
  NameMainDialogControls(*this);

  // The minimised window and the task switcher show the application icon.
  setWindowIcon(m_appIcon);
  LoadMatchState(m_records.match);
  ApplyRecovery();
  if (m_safety) m_safety->TakeLogged(m_records.match);
  BuildKeyActions();
  BuildWindowMenu();
  CreateScoreButtons();
  CreatePanelAlarm();
  CreateClockFont();
  RegisterBindings();
  Exchange(DdxSave::kToControls, 0);
  m_committedScores[0] = m_records.match.score1;
  m_committedScores[1] = m_records.match.score2;
  UpdateEnabling();
  JournalState();
  LoadPanelConfig(m_records.config);
  if (!m_records.link.Resolver().IsStarted()) m_records.link.StartResolver();
  SetTimer(kLinkTimerId, kLinkTimerMs);
  SetTimer(kDisplayTimerId, kDisplayTimerMs);
  // The status icon alone has a tip; a click on it opens the window menu.
  m_statusIcon->installEventFilter(this);
  if (auto* icon = qobject_cast<StaticControl*>(m_statusIcon)) {
    connect(icon, &StaticControl::clicked, this, [this] {
      // While an alarm is up, the click is the operator's answer to it.
      if (m_alarm->Any()) {
        m_alarm->Acknowledge();
        return;
      }
      ShowWindowMenu(m_statusIcon->mapToGlobal(QPoint(0, m_statusIcon->height())));
    });
  }
  return true;
}

void CKelvoDlg::BuildWindowMenu() {
  m_windowMenu = new QMenu(this);
  QAction* minimize = m_windowMenu->addAction(QStringLiteral("Minimize"));
  connect(minimize, &QAction::triggered, this, [this] { OnSysCommand(kScMinimize); });
  // Alt+F4 is the window manager's; the menu names it so the operator knows it.
  QAction* close = m_windowMenu->addAction(QStringLiteral("Close\tAlt+F4"));
  connect(close, &QAction::triggered, this, [this] { OnSysCommand(kScClose); });
  if (m_safety) {
    QAction* log = m_windowMenu->addAction(QStringLiteral("Event log"));
    connect(log, &QAction::triggered, this, &CKelvoDlg::ShowEventLog);
  }
  QAction* panelView = m_windowMenu->addAction(QStringLiteral("Panel view"));
  connect(panelView, &QAction::triggered, this, &CKelvoDlg::ShowPanelView);
  QAction* keys = m_windowMenu->addAction(QStringLiteral("Keys\u2026"));
  connect(keys, &QAction::triggered, this, &CKelvoDlg::OnKeys);
  if (m_feed) {
    // A feed that cannot listen says so here too, where the operator looks.
    const auto feedText = [feed = m_feed] {
      return feed->Failed() ? QStringLiteral("Live feed\u2026 (not listening)")
                            : QStringLiteral("Live feed\u2026");
    };
    QAction* feed = m_windowMenu->addAction(feedText());
    connect(feed, &QAction::triggered, this, &CKelvoDlg::OnLiveFeed);
    connect(m_feed, &LiveFeed::statusChanged, feed,
            [feed, feedText] { feed->setText(feedText()); });
  }
  m_windowMenu->addSeparator();
  for (QAction* action : m_keyActions) m_windowMenu->addAction(action);
  m_windowMenu->addAction(m_undoAction);
  m_windowMenu->addAction(m_redoAction);
  m_windowMenu->addAction(m_acknowledgeAction);
  m_windowMenu->addSeparator();
  // The action belongs to the window too, so its shortcut works while the menu
  // is closed; the menu shows the shortcut beside the text.
  QAction* configuration = m_windowMenu->addAction(QStringLiteral("Configuration"));
  configuration->setShortcut(QKeySequence(Qt::Key_F2));
  configuration->setShortcutContext(Qt::WindowShortcut);
  addAction(configuration);
  connect(configuration, &QAction::triggered, this,
          [this] { OnSysCommand(kConfigurationCommand); });

  auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
  connect(menuKey, &QShortcut::activated, this,
          [this] { ShowWindowMenu(mapToGlobal(QPoint(0, 0))); });
  // Without a window manager nobody else turns Alt+F4 into a close.
  auto* closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
  connect(closeKey, &QShortcut::activated, this, [this] { OnSysCommand(kScClose); });
}

QKeySequence CKelvoDlg::DefaultKey(KeyAction action) {
  return QKeySequence(kKeyActionInfo[static_cast<int>(action)].key);
}

void CKelvoDlg::BuildKeyActions() {
  for (int index = 0; index < kKeyActionCount; ++index) {
    const auto action = static_cast<KeyAction>(index);
    auto* key = new QAction(QString::fromUtf8(kKeyActionInfo[index].text), this);
    key->setShortcut(DefaultKey(action));
    // The window's, so the key works wherever the focus is; the fields'
    // filter keeps a field from taking a key it would otherwise use itself.
    key->setShortcutContext(Qt::WindowShortcut);
    addAction(key);
    connect(key, &QAction::triggered, this, [this, action] { RunKeyAction(action); });
    m_keyActions[index] = key;
  }
  m_undoStack = new QUndoStack(this);
  m_undoStack->setUndoLimit(kUndoLimit);
  m_undoAction = m_undoStack->createUndoAction(this, QStringLiteral("Undo"));
  m_undoAction->setShortcut(kUndoKey);
  m_redoAction = m_undoStack->createRedoAction(this, QStringLiteral("Redo"));
  m_redoAction->setShortcut(kRedoKey);
  m_acknowledgeAction = new QAction(QStringLiteral("Acknowledge alarm"), this);
  m_acknowledgeAction->setShortcut(QKeySequence(kDefaultAcknowledgeKey));
  connect(m_acknowledgeAction, &QAction::triggered, this, [this] { m_alarm->Acknowledge(); });
  for (QAction* action : {m_undoAction, m_redoAction, m_acknowledgeAction}) {
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
  }
  for (QLineEdit* field : findChildren<QLineEdit*>()) field->installEventFilter(this);
  LoadKeys();
}

std::vector<CKelvoDlg::RemappableKey> CKelvoDlg::RemappableKeys() const {
  std::vector<RemappableKey> keys;
  for (int index = 0; index < kKeyActionCount; ++index)
    keys.push_back({m_keyActions[index], DefaultKey(static_cast<KeyAction>(index))});
  keys.push_back({m_undoAction, kUndoKey});
  keys.push_back({m_redoAction, kRedoKey});
  keys.push_back({m_acknowledgeAction, QKeySequence(kDefaultAcknowledgeKey)});
  return keys;
}

void CKelvoDlg::LoadKeys() {
  const QSettings store = OpenKeyStore();
  const std::vector<RemappableKey> keys = RemappableKeys();
  for (std::size_t index = 0; index < keys.size(); ++index) {
    const QVariant value = store.value(QString::fromLatin1(kKeySettingNames[index]));
    if (value.metaType().id() == QMetaType::QString)
      keys[index].action->setShortcut(
          QKeySequence::fromString(value.toString(), QKeySequence::PortableText));
  }
}

void CKelvoDlg::OnKeys() {
  const std::vector<RemappableKey> keys = RemappableKeys();
  std::vector<KeysDialog::Row> rows;
  for (const RemappableKey& key : keys) {
    // Undo and redo show their plain names, not the step they would take.
    QString name = key.action == m_undoAction   ? QStringLiteral("Undo")
                   : key.action == m_redoAction ? QStringLiteral("Redo")
                                                : key.action->text();
    rows.push_back({name, key.action->shortcut(), key.defaultKey});
  }
  const std::vector<QKeySequence> reserved = {QKeySequence(Qt::Key_F2),
                                              QKeySequence(Qt::ALT | Qt::Key_Space),
                                              QKeySequence(Qt::ALT | Qt::Key_F4)};
  KeysDialog dialog(rows, reserved, this);
  if (dialog.exec() != QDialog::Accepted || m_ending) return;
  const std::vector<QKeySequence> chosen = dialog.Keys();
  QSettings store = OpenKeyStore();
  for (std::size_t index = 0; index < keys.size(); ++index) {
    keys[index].action->setShortcut(chosen[index]);
    store.setValue(QString::fromLatin1(kKeySettingNames[index]),
                   chosen[index].toString(QKeySequence::PortableText));
  }
  store.sync();
  ShowKeyTips();
}

void CKelvoDlg::ShowKeyTips() {
  for (int index = 0; index < 4; ++index) {
    const QAction* key = m_keyActions[static_cast<int>(kScoreButtons[index].action)];
    const QString keyText = key->shortcut().toString(QKeySequence::NativeText);
    m_scoreButtons[index]->setToolTip(
        keyText.isEmpty() ? key->text() : QStringLiteral("%1 (%2)").arg(key->text(), keyText));
  }
  if (m_alarm)
    m_alarm->SetKeyText(m_acknowledgeAction->shortcut().toString(QKeySequence::NativeText));
}

void CKelvoDlg::CreateScoreButtons() {
  for (int index = 0; index < 4; ++index) {
    const ScoreButtonInfo& info = kScoreButtons[index];
    auto* button = new QPushButton(QString::fromUtf8(info.text), this);
    button->setGeometry(DialogUnitsToPixels(info.units));
    // Not a tab stop and never focused: a click leaves the focus where it was,
    // so the operator's typing goes on where it went before.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setAccessibleName(QString::fromLatin1(info.name));
    connect(button, &QPushButton::clicked, this,
            [this, action = info.action] { RunKeyAction(action); });
    button->show();
    m_scoreButtons[index] = button;
  }
  ShowKeyTips();
}

void CKelvoDlg::CreatePanelAlarm() {
  m_alarm = std::make_unique<PanelAlarmView>(*this, m_records.link, m_records.config,
                                             m_records.clock, [this] { ShowStatusIcon(); });
  m_alarm->SetSafety(m_safety);
  ShowKeyTips();
}

void CKelvoDlg::RunKeyAction(KeyAction action) {
  switch (action) {
    case KeyAction::StartPause:
      ToggleClock();
      break;
    case KeyAction::Score1Up:
      StepScore(1, 1);
      break;
    case KeyAction::Score1Down:
      StepScore(1, -1);
      break;
    case KeyAction::Score2Up:
      StepScore(2, 1);
      break;
    case KeyAction::Score2Down:
      StepScore(2, -1);
      break;
  }
}

void CKelvoDlg::ToggleClock() {
  // The button's own click: the same command, focus moves and sends.
  for (int id : {kStart, kPause}) {
    auto* button = ControlAs<QPushButton>(id);
    if (button != nullptr && button->isEnabled()) {
      button->click();
      return;
    }
  }
}

void CKelvoDlg::StepScore(int team, int delta) {
  const int id = team == 1 ? kScore1 : kScore2;
  if (QWidget* field = Control(id); field == nullptr || !field->isEnabled()) return;
  MatchState& m = m_records.match;
  const int32_t score = team == 1 ? m.score1 : m.score2;
  if (delta > 0 ? score >= kMaxScore : score <= 0) return;
  const int32_t next = score + delta;
  const MatchPoint before = CapturePoint();
  if (team == 1)
    m.score1 = next;
  else
    m.score2 = next;
  // The engine shows the variable in its field and runs the change hook, as
  // a typed score does; the panels get it now rather than with the next tick.
  Exchange(DdxSave::kToControls, id);
  m_records.link.BroadcastState();
  JournalState();
  LogEdits();
  const KeyAction action = team == 1 ? (delta > 0 ? KeyAction::Score1Up : KeyAction::Score1Down)
                                     : (delta > 0 ? KeyAction::Score2Up : KeyAction::Score2Down);
  RecordCommand(m_keyActions[static_cast<int>(action)]->text(),
                team == 1 ? UndoPart::Score1 : UndoPart::Score2, before);
}

CKelvoDlg::MatchPoint CKelvoDlg::CapturePoint() const {
  const MatchState& m = m_records.match;
  MatchPoint point;
  point.runFlag = m.runFlag;
  point.elapsedSeconds = m.elapsedSeconds;
  point.startTime = m.startTime;
  point.clockStart = m_records.clockStart;
  // A score typed but not yet left counts as it stood before the typing.
  point.scores[0] = m_committedScores[0];
  point.scores[1] = m_committedScores[1];
  return point;
}

void CKelvoDlg::RecordCommand(const QString& text, UndoPart part, const MatchPoint& before) {
  m_committedScores[0] = m_records.match.score1;
  m_committedScores[1] = m_records.match.score2;
  m_undoStack->push(new MatchCommand(*this, text, part, before, CapturePoint()));
}

void CKelvoDlg::CommitTypedScore(int team) {
  if (m_restoring) return;
  const int32_t score = team == 1 ? m_records.match.score1 : m_records.match.score2;
  if (score == m_committedScores[team - 1]) return;
  const MatchPoint before = CapturePoint();
  RecordCommand(QStringLiteral("Score %1").arg(team),
                team == 1 ? UndoPart::Score1 : UndoPart::Score2, before);
}

void CKelvoDlg::RestorePoint(const MatchPoint& point, UndoPart part, const QString& logText) {
  MatchState& m = m_records.match;
  const QScopedValueRollback<bool> restoring(m_restoring, true);
  if (part == UndoPart::Clock) {
    m.runFlag = point.runFlag;
    m.elapsedSeconds = point.elapsedSeconds;
    m.startTime = point.startTime;
    m_records.clockStart = point.clockStart;
    // A clock brought back running shows the true match time at once, not
    // the time it had when the command was given.
    DisplayTick(m, m_records.clockStart, m_records.clock);
    ShowClockTexts();
    UpdateEnabling();
  } else {
    const int team = part == UndoPart::Score1 ? 1 : 2;
    const int32_t score = point.scores[team - 1];
    if (team == 1)
      m.score1 = score;
    else
      m.score2 = score;
    m_committedScores[team - 1] = score;
    Exchange(DdxSave::kToControls, team == 1 ? kScore1 : kScore2);
  }
  m_records.link.BroadcastState();
  JournalState();
  if (part == UndoPart::Clock) {
    LogClockCommand(logText.toLatin1().constData());
  } else {
    LogEdits();
  }
}

void CKelvoDlg::LogEdits() {
  if (!m_safety) return;
  const QWidget* focused = focusWidget();
  const int editingTeam = focused == Control(kTeam1) ? 1 : focused == Control(kTeam2) ? 2 : 0;
  m_safety->LogEdits(m_records.match, editingTeam);
}

void CKelvoDlg::CreateClockFont() {
  // Arial is substituted by a metric-compatible face where it is missing.
  QFont font(QStringLiteral("Arial"));
  font.setWeight(QFont::Bold);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  font.setPixelSize(ClockFontPixelSize(font, kClockCellHeight));
  m_records.clockFont = font;
  m_largeClock->setFont(m_records.clockFont);
  m_largeClock->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

int ClockFontPixelSize(QFont font, int cellHeight) {
  // A font height of 40 means the character cell (ascent + descent), while a
  // pixel size is the em size, which is smaller: the largest em size whose
  // cell fits the height.
  int best = 1;
  for (int size = 1; size <= cellHeight; ++size) {
    font.setPixelSize(size);
    const QFontMetrics metrics(font);
    if (metrics.ascent() + metrics.descent() > cellHeight) break;
    best = size;
  }
  return best;
}

void CKelvoDlg::RegisterBindings() {
  MatchState& m = m_records.match;
  BindEditText(kTeam1, m.team1, static_cast<int>(kTeamNameSize));
  BindEditText(kTeam2, m.team2, static_cast<int>(kTeamNameSize));
  BindEditNumber(kScore1, PackedField<int32_t>(&m, offsetof(MatchState, score1)));
  BindEditNumber(kScore2, PackedField<int32_t>(&m, offsetof(MatchState, score2)));
  BindComboIndex(kTimeFormat, PackedField<int32_t>(&m, offsetof(MatchState, timeFormat)));
  BindEditNumber(kHours, &m_hours, 0, 23, 0);
  BindEditNumber(kMinutes, &m_minutes, 0, 999, 0);
  BindEditNumber(kSeconds, &m_seconds, 0, 999, 0);
}

void CKelvoDlg::UpdateEnabling() {
  MatchState& m = m_records.match;
  // A damaged file may hold any run flag; the window knows two states, and
  // what it shows is what the panels get, so anything else counts as stopped.
  if (m.runFlag != 0 && m.runFlag != 1) m.runFlag = 0;
  const bool running = m.runFlag == 1;
  // The button that takes over is enabled first and takes the focus from any
  // control about to be disabled. Left to itself, Qt would move the focus along
  // the tab order past the disabled controls into score 1, with its text
  // selected, and the operator's next key would change the score on the board.
  const int takesOver = running ? kPause : kStart;
  EnableItem(takesOver, true);
  if (QWidget* focused = focusWidget(); focused != nullptr && !StaysEnabled(focused, running))
    FocusControl(takesOver);
  EnableItem(kStart, !running);
  EnableItem(kPause, running);
  EnableItem(kReset, !running);
  // The combo through the Set button, labels and frame included, in window order.
  EnableItems(kTimeFormat, kSet, !running);
  EnableItems(kTeam1, kTeam2, !running);
}

bool CKelvoDlg::StaysEnabled(const QWidget* widget, bool running) const {
  // A control's own child (a combo box's edit field) counts as the control.
  while (widget != nullptr && widget->parentWidget() != this) widget = widget->parentWidget();
  if (widget == nullptr) return true;
  const int id = ControlId(widget);
  if (!running) return id != kPause;
  return id == kPause || id == kScore1 || id == kScore2 || id == kStatusIcon;
}

void CKelvoDlg::FocusControl(int id) {
  if (QWidget* control = Control(id)) control->setFocus(Qt::OtherFocusReason);
}

bool CKelvoDlg::OnCommand(int id, int code, QWidget* control) {
  // The engine sees every notification first, so a handler finds the bound
  // variables already up to date.
  const bool handled = MyCDialog::OnCommand(id, code, control);
  if (code == EN_KILLFOCUS && (id == kScore1 || id == kScore2))
    CommitTypedScore(id == kScore1 ? 1 : 2);
  if (control == nullptr || code != BN_CLICKED) return handled;
  switch (id) {
    case kStart:
      OnStart();
      return true;
    case kPause:
      OnPause();
      return true;
    case kReset:
      OnReset();
      return true;
    case kSet:
      OnSet();
      return true;
    default:
      return handled;
  }
}

void CKelvoDlg::OnStart() {
  const MatchPoint before = CapturePoint();
  StartClock(m_records.match, m_records.clockStart, m_records.clock);
  // The panels get the started state twice, before and after the buttons
  // change, as they always have; a panel may rely on the repeat.
  m_records.link.BroadcastState();
  UpdateEnabling();
  m_records.link.BroadcastState();
  JournalState();
  LogClockCommand("Start");
  RecordCommand(QStringLiteral("Start"), UndoPart::Clock, before);
}

void CKelvoDlg::OnPause() {
  const MatchPoint before = CapturePoint();
  PauseClock(m_records.match);
  UpdateEnabling();
  m_records.link.BroadcastState();
  JournalState();
  LogClockCommand("Pause");
  RecordCommand(QStringLiteral("Pause"), UndoPart::Clock, before);
}

void CKelvoDlg::OnReset() {
  if (ShowMessageBox(this, QStringLiteral("Reset Kelvo ?"), kCaption, MessageButtons::OkCancel,
                     MessageIcon::Warning) != IDOK)
    return;
  const MatchPoint before = CapturePoint();
  ResetClock(m_records.match);
  m_records.link.BroadcastState();
  JournalState();
  LogClockCommand("Reset");
  RecordCommand(QStringLiteral("Reset"), UndoPart::Clock, before);
  // The clock stays stopped; Start is the operator's next command.
  FocusControl(kStart);
}

void CKelvoDlg::OnSet() {
  const QString question =
      QString::asprintf("Set Kelvo to %02u:%02u:%02u ?", static_cast<unsigned>(m_hours),
                        static_cast<unsigned>(m_minutes), static_cast<unsigned>(m_seconds));
  if (ShowMessageBox(this, question, kCaption, MessageButtons::OkCancel, MessageIcon::Warning) !=
      IDOK)
    return;
  const MatchPoint before = CapturePoint();
  SetClock(m_records.match, m_hours, m_minutes, m_seconds);
  m_records.link.BroadcastState();
  JournalState();
  LogClockCommand("Set");
  RecordCommand(QStringLiteral("Set"), UndoPart::Clock, before);
  FocusControl(kStart);
}

void CKelvoDlg::OnOK() {
  // Enter with no button focused: the dialog has no default button, and Enter
  // must not end the program without the close prompt and its save.
}

void CKelvoDlg::OnCancel() {
  if (ShowMessageBox(this, QStringLiteral("Close Kelvo ?"), kCaption, MessageButtons::OkCancel,
                     MessageIcon::Question) != IDOK)
    return;
  if (!SaveForClose()) return;
  EndDialog(IDCANCEL);
}

bool CKelvoDlg::SaveForClose() {
  for (;;) {
    const bool saved = SaveMatchState(m_records.match);
    MatchStateSaved(saved, saved ? 0 : errno);
    if (saved) break;
    switch (AskAfterFailedSave()) {
      case FailedSaveChoice::Retry:
        continue;
      case FailedSaveChoice::KeepRunning:
        return false;
      case FailedSaveChoice::CloseWithoutSaving:
        return true;
    }
  }
  return true;
}

CKelvoDlg::FailedSaveChoice CKelvoDlg::AskAfterFailedSave() {
  // The match lives only in this window now: ending on OK, as a plain warning
  // would, loses it. Retry is the default; Esc keeps the program running.
  QMessageBox box(QMessageBox::Warning, kCaption,
                  QStringLiteral("The match state could not be saved in %1.")
                      .arg(QString::fromLatin1(kMatchStateFileName)),
                  QMessageBox::NoButton, this);
  box.setTextFormat(Qt::PlainText);
  box.setInformativeText(QStringLiteral(
      "Retry the save, Cancel to keep the program running, or close without saving."));
  QPushButton* retry = box.addButton(QMessageBox::Retry);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  QPushButton* discard =
      box.addButton(QStringLiteral("Close without saving"), QMessageBox::DestructiveRole);
  box.setDefaultButton(retry);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == retry) return FailedSaveChoice::Retry;
  if (box.clickedButton() == discard) return FailedSaveChoice::CloseWithoutSaving;
  return FailedSaveChoice::KeepRunning;
}

void CKelvoDlg::EndOnRequest() {
  // A popup menu, a prompt or the configuration dialog may hold a nested event
  // loop; each ends as if cancelled, and its caller then finds this window
  // ending. The configuration run still saves the panel configuration, as Esc
  // in its dialog does.
  m_ending = true;
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget* window : windows) {
    auto* dialog = qobject_cast<QDialog*>(window);
    if (dialog != nullptr && dialog != this && dialog->isVisible()) dialog->reject();
  }
  const bool saved = SaveMatchState(m_records.match);
  MatchStateSaved(saved, saved ? 0 : errno);
  if (!saved) qWarning("kelvo: the match state could not be saved in %s", kMatchStateFileName);
  EndDialog(IDCANCEL);
}

void CKelvoDlg::OnSysCommand(int command) {
  switch (command & ~0xF) {
    case kConfigurationCommand:
      OnConfiguration();
      break;
    case kScMinimize:
      showMinimized();
      break;
    case kScClose:
      close();  // the close box's way: the cancel command and its prompt
      break;
    default:
      break;
  }
}

void CKelvoDlg::OnConfiguration() {
  KillTimer(kLinkTimerId);
  if (m_safety) m_safety->Log().Append("configuration opened");
  const bool saved = RunConfiguration(this, m_records.config, m_records.link);
  SetTimer(kLinkTimerId, kLinkTimerMs);
  if (m_safety) {
    m_safety->Log().Append(FormatSaveResult(kPanelConfigFileName, saved, saved ? 0 : errno));
    m_safety->LogConfiguration(m_records.config);
  }
  // The reload brought back what the file held before a failed save; the
  // operator must know that the edits did not stick. The link runs again
  // first, so the panels are not dark while the box waits for an answer.
  if (!saved && !m_ending) {
    ShowMessageBox(this,
                   QStringLiteral("The panel configuration could not be saved in %1.\n"
                                  "The previous configuration stays in use.")
                       .arg(QString::fromLatin1(kPanelConfigFileName)),
                   kCaption, MessageButtons::Ok, MessageIcon::Warning);
  }
}

void CKelvoDlg::ShowEventLog() {
  if (m_eventLogWindow == nullptr) m_eventLogWindow = new EventLogWindow(".", this);
  m_eventLogWindow->show();
  m_eventLogWindow->raise();
  m_eventLogWindow->activateWindow();
}

void CKelvoDlg::ShowPanelView() {
  if (m_panelView == nullptr) m_panelView = new PanelViewWindow(m_records.link, this);
  m_panelView->show();
  m_panelView->raise();
  m_panelView->activateWindow();
}

void CKelvoDlg::OnTimer(int id) {
  switch (id) {
    case kDisplayTimerId:
      RunDisplayTick();
      break;
    case kLinkTimerId:
      RunLinkTick();
      break;
    default:
      break;
  }
}

void CKelvoDlg::RunDisplayTick() {
  MatchState& m = m_records.match;
  DisplayTick(m, m_records.clockStart, m_records.clock);
  ShowClockTexts();
  m_records.link.BroadcastState();
  m_alarm->Poll(m.runFlag == 1);
  HandToFeed(FeedReason::Tick);
  if (m_safety) {
    JournalState();
    LogEdits();
    m_safety->LogSockets(m_records.link, m_records.config);
  }
}

void CKelvoDlg::ShowClockTexts() {
  const MatchState& m = m_records.match;
  const ClockTexts texts = FormatClockTexts(m.elapsedSeconds, m.timeFormat);
  m_smallClock->setText(QString::fromStdString(texts.small));
  if (texts.large) m_largeClock->setText(QString::fromStdString(*texts.large));
}

void CKelvoDlg::RunLinkTick() {
  m_records.link.UpdateLinkStatus(*this);
  // A panel's connection may have come or gone.
  HandToFeed(FeedReason::Change);
}

void CKelvoDlg::ShowLinkLevel(LinkLevel level) {
  const char* title = LinkTitle(level);
  setWindowTitle(AnsiToQString(title));
  m_linkIconId = level == LinkLevel::Full ? kLinkFullIcon : kLinkNotFullIcon;
  ShowStatusIcon();
  DescribeLinkStatus(*m_statusIcon, level);
  if (m_safety) m_safety->LogLinkLevel(level);
}

const QPixmap& CKelvoDlg::StatusPixmap(int iconId) {
  // Each status icon is scaled once and reused: a new icon per level change
  // would fill the pixmap cache over a long match with a flapping panel.
  auto found = m_statusPixmaps.find(iconId);
  if (found == m_statusPixmaps.end()) {
    const QPixmap pixmap = IconPixmap(LoadIconResource(iconId), kStatusIconSize);
    found = m_statusPixmaps.emplace(iconId, pixmap).first;
  }
  return found->second;
}

void CKelvoDlg::ShowStatusIcon() {
  if (m_alarm && m_alarm->RedPhase()) {
    if (m_alarmPixmap.isNull()) {
      // The link icon's own shape in plain red, so the alarm reads at a glance.
      QImage image = StatusPixmap(kLinkNotFullIcon).toImage();
      QPainter painter(&image);
      painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
      painter.fillRect(image.rect(), Qt::red);
      painter.end();
      m_alarmPixmap = QPixmap::fromImage(image);
    }
    m_statusIcon->setPixmap(m_alarmPixmap);
    return;
  }
  const QPixmap& pixmap = StatusPixmap(m_linkIconId);
  if (pixmap.isNull())
    m_statusIcon->clear();
  else
    m_statusIcon->setPixmap(pixmap);
}

QString CKelvoDlg::StatusTipText() {
  m_statusText.clear();
  m_records.link.BuildLinkStatusText(m_statusText);
  QString text = AnsiToQString(m_statusText.data(), m_statusText.size());
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const QFontMetrics metrics(QToolTip::font());
  QStringList lines;
  for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    lines << WrapLine(line, metrics, kToolTipMaxWidth);
  return lines.join(QLatin1Char('\n'));
}

void CKelvoDlg::ShowStatusTip(const QPoint& globalPos) {
  QString text = StatusTipText();
  if (const QString alarm = m_alarm->IconTip(); !alarm.isEmpty()) text += QLatin1Char('\n') + alarm;
  if (text.isEmpty()) {
    QToolTip::hideText();
    return;
  }
  QToolTip::showText(globalPos, text, m_statusIcon, QRect(), kToolTipAutoPopMs);
}

void CKelvoDlg::ShowWindowMenu(const QPoint& globalPos) {
  // popup, not exec: a nested loop here would keep a termination request
  // waiting until the menu closes.
  m_windowMenu->popup(globalPos);
}

void CKelvoDlg::contextMenuEvent(QContextMenuEvent* e) {
  ShowWindowMenu(e->globalPos());
  e->accept();
}

bool CKelvoDlg::eventFilter(QObject* watched, QEvent* e) {
  if (watched == m_statusIcon && e->type() == QEvent::ToolTip) {
    ShowStatusTip(static_cast<QHelpEvent*>(e)->globalPos());
    return true;
  }
  if ((e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) &&
      IsWindowKey(*static_cast<QKeyEvent*>(e))) {
    // Left unaccepted, the override hands the key to the window's action
    // instead of the field (a line edit claims Ctrl+Z for its own undo); the
    // key press that follows when the action is disabled (nothing to undo)
    // must not reach the field either.
    e->ignore();
    return true;
  }
  return MyCDialog::eventFilter(watched, e);
}

bool CKelvoDlg::IsWindowKey(const QKeyEvent& key) const {
  const QKeySequence pressed(key.keyCombination());
  for (const QAction* action : actions()) {
    if (!action->shortcut().isEmpty() && action->shortcut() == pressed) return true;
  }
  return false;
}
