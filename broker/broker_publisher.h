#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "broker/broker_settings.h"

class BrokerMailbox;

// Publishes the match document to a venue's MQTT broker: retained with QoS 1 to
// <prefix>/state, at most five times a second with the newest document winning,
// and a retained "online"/"offline" at <prefix>/status with "offline" as the
// last will. A worker thread owns the connection and reconnects with a growing
// delay; the calls below only hand data over under a short lock, so a broker
// that is down or slow never holds up the caller (the GUI thread).
class BrokerPublisher : public QObject {
  Q_OBJECT
 public:
  explicit BrokerPublisher(QObject* parent = nullptr);
  // Bounded like Stop(), without the "stopped" status.
  ~BrokerPublisher() override;
  Q_DISABLE_COPY_MOVE(BrokerPublisher)

  // Returns at once; the worker connects in the background. Settings that
  // cannot work are refused with a "not started: ..." status. A running
  // publisher is stopped first (bounded, as Stop()).
  void Start(const BrokerSettings& settings);
  // Publishes "offline", disconnects and ends the worker, waiting at most
  // kStopBudget; a worker stuck in a name look-up is left to end by itself.
  void Stop();
  // Hands the newest document over; kept for a later Start too.
  void PublishState(const QByteArray& json);

  static constexpr std::chrono::milliseconds kStopBudget{800};

 signals:
  // "connecting", "connected", "down: <reason>", "stopped" or
  // "not started: <reason>". Never contains the password.
  void StatusChanged(const QString& text);

 private:
  void EndWorker();

  std::shared_ptr<BrokerMailbox> m_mailbox;  // shared with the worker; null while stopped
  std::thread m_worker;
  QByteArray m_newest;
  // Tells the statuses of the current worker from those a former one left
  // queued on the way to this thread.
  quint64 m_generation = 0;
};
