#pragma once

#include <QWidget>
#include <memory>
#include <string>

class LogFollower;
class QPlainTextEdit;
class QTimer;

// A window showing the event log's tail, following new lines as they are
// written (across rotations), for an operator who asks after a match when a
// panel dropped and why.
class EventLogWindow : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(EventLogWindow)

 public:
  // `folder` holds kelvo.log.
  EventLogWindow(const std::string& folder, QWidget* parent);
  ~EventLogWindow() override;

  // The lines shown, for tests.
  QString Text() const;

 private:
  void Poll();

  std::unique_ptr<LogFollower> m_follower;
  QPlainTextEdit* m_view = nullptr;  // child
  QTimer* m_timer = nullptr;         // child
};
