#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

// Turns SIGTERM, SIGINT, SIGHUP and SIGQUIT into a Qt signal on the GUI thread. The handler
// only writes one byte into a pipe (the one thing a signal handler may safely
// do here); a socket notifier on the pipe's read end emits `requested` from the
// event loop, where the program can save and close like a confirmed close.
//
// One instance at a time; it installs the handlers on construction and puts the
// previous ones back on destruction.
class TerminationSignals : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TerminationSignals)

 public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

  // False when the pipe or the handlers could not be set up; the program then
  // runs on with the default signal behaviour.
  bool IsActive() const { return m_active; }

 signals:
  void requested(int signalNumber);

 private:
  void Drain();

  bool m_active = false;
  std::unique_ptr<QSocketNotifier> m_notifier;
};
