#include "broker/broker_publisher.h"

#include <QMetaObject>

#include <random>
#include <utility>

#include "broker/mosquitto_library.h"
#include "broker/publisher_worker.h"

namespace {

// A client id of its own per start: two programs never take over each other's
// session, and 18 characters stay within what every broker accepts.
std::string NewClientId() {
  std::random_device device;
  std::uniform_int_distribution<int> digit(0, 15);
  std::string id = "kelvo-";
  for (int i = 0; i < 12; ++i) {
    id += "0123456789abcdef"[digit(device)];
  }
  return id;
}

}  // namespace

BrokerPublisher::BrokerPublisher(QObject* parent) : QObject(parent) { EnsureMosquittoLibrary(); }

BrokerPublisher::~BrokerPublisher() { EndWorker(); }

void BrokerPublisher::Start(const BrokerSettings& settings) {
  EndWorker();
  const BrokerTopics topics = CheckBrokerSettings(settings);
  if (!topics.problem.isEmpty()) {
    emit StatusChanged(QStringLiteral("not started: ") + topics.problem);
    return;
  }
  BrokerWorkerConfig config;
  config.host = settings.host.trimmed().toStdString();
  config.port = settings.port;
  config.stateTopic = topics.state.toStdString();
  config.statusTopic = topics.status.toStdString();
  config.user = settings.user.toStdString();
  config.password = settings.password.toStdString();
  config.clientId = NewClientId();

  m_mailbox = std::make_shared<BrokerMailbox>();
  if (!m_newest.isEmpty()) {
    m_mailbox->Post(m_newest);
  }
  const quint64 generation = ++m_generation;
  m_mailbox->SetReporter([this, generation](const std::string& text) {
    QMetaObject::invokeMethod(
        this,
        [this, generation, status = QString::fromStdString(text)] {
          if (generation == m_generation) {
            emit StatusChanged(status);
          }
        },
        Qt::QueuedConnection);
  });
  m_worker = std::thread(RunPublisherWorker, std::move(config), m_mailbox);
  emit StatusChanged(QStringLiteral("connecting"));
}

void BrokerPublisher::Stop() {
  if (!m_mailbox) {
    return;
  }
  EndWorker();
  emit StatusChanged(QStringLiteral("stopped"));
}

void BrokerPublisher::PublishState(const QByteArray& json) {
  m_newest = json;
  if (m_mailbox) {
    m_mailbox->Post(json);
  }
}

void BrokerPublisher::EndWorker() {
  if (!m_mailbox) {
    return;
  }
  ++m_generation;
  m_mailbox->RequestStop();
  if (m_mailbox->WaitFinished(kStopBudget)) {
    m_worker.join();
  } else {
    // Stuck in a name look-up: it holds its own mailbox reference and will
    // find the stop request when the look-up returns.
    m_worker.detach();
  }
  m_mailbox.reset();
}
