#include "app/event_log_window.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "journal/event_log.h"

namespace {

// Lines shown when the window opens, and kept at most while it follows.
constexpr int kFirstLines = 500;
constexpr int kKeptLines = 5000;
constexpr int kPollMs = 500;

}  // namespace

EventLogWindow::EventLogWindow(const std::string& folder, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_follower(std::make_unique<LogFollower>(folder, kFirstLines)),
      m_view(new QPlainTextEdit(this)),
      m_timer(new QTimer(this)) {
  setWindowTitle(QStringLiteral("Event log"));
  m_view->setReadOnly(true);
  m_view->setMaximumBlockCount(kKeptLines);
  m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  m_view->setAccessibleName(QStringLiteral("Event log"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_view);
  resize(760, 420);
  connect(m_timer, &QTimer::timeout, this, &EventLogWindow::Poll);
  m_timer->start(kPollMs);
  Poll();
}

EventLogWindow::~EventLogWindow() = default;

QString EventLogWindow::Text() const { return m_view->toPlainText(); }

void EventLogWindow::Poll() {
  // The follower reads only what was appended since the last poll: a short
  // read of a local file, never a wait on the log's writer.
  for (const std::string& line : m_follower->Poll())
    m_view->appendPlainText(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
}
