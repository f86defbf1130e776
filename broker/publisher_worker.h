#pragma once

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// The worker behind BrokerPublisher: one thread that owns the MQTT client and
// does everything that may wait (name look-up, connect, send, acknowledgements).
// The GUI thread reaches it only through a BrokerMailbox, under a short lock.

struct BrokerWorkerConfig {
  std::string host;
  int port = 0;
  std::string stateTopic;
  std::string statusTopic;
  std::string user;      // empty: no credentials
  std::string password;  // goes to the client library only, never into a text
  std::string clientId;
};

// What the GUI thread and the worker share. The worker holds its own reference,
// so a worker that outlives its publisher (stuck in a name look-up at Stop)
// still has a valid mailbox to find the stop request in.
class BrokerMailbox {
 public:
  using Reporter = std::function<void(const std::string&)>;

  BrokerMailbox();
  ~BrokerMailbox();
  BrokerMailbox(const BrokerMailbox&) = delete;
  BrokerMailbox& operator=(const BrokerMailbox&) = delete;

  // GUI thread. The newest document replaces one the worker has not taken yet.
  void Post(const QByteArray& document);
  // GUI thread. Sets the reporter that carries status texts back; called once
  // before the worker starts.
  void SetReporter(Reporter reporter);
  // GUI thread. Asks the worker to say goodbye and end; no status is reported
  // from then on.
  void RequestStop();
  // GUI thread. True when the worker has ended within the budget.
  [[nodiscard]] bool WaitFinished(std::chrono::milliseconds budget);

  struct Mail {
    bool stop = false;
    bool hasDocument = false;
    QByteArray document;
  };
  // Worker. Takes what was posted since the last call.
  [[nodiscard]] Mail Take();
  // Worker. An fd that polls readable when there is mail (-1 if none could be
  // made; the worker then looks at the mailbox often instead).
  [[nodiscard]] int WakeFd() const { return m_wakeFd; }
  void DrainWake();
  void Report(const std::string& text);
  void MarkFinished();

 private:
  void Wake();

  const int m_wakeFd;
  std::mutex m_mutex;
  std::condition_variable m_finishedChanged;
  QByteArray m_document;
  bool m_hasDocument = false;
  bool m_wakePending = false;  // a wake-up is on its way: no need for another
  bool m_stop = false;
  bool m_finished = false;
  Reporter m_reporter;
};

// The worker thread's body: connects, publishes and reconnects until the
// mailbox says stop, then publishes "offline" and disconnects within a bounded
// time. Status texts go through the mailbox's reporter.
void RunPublisherWorker(BrokerWorkerConfig config, std::shared_ptr<BrokerMailbox> mailbox);

// How the worker paces itself; the tests and the publisher's callers rely on
// the state rate and the bounded goodbye.
namespace publisher_timing {
constexpr std::chrono::milliseconds kFirstRetry{500};
constexpr std::chrono::milliseconds kLongestRetry{10000};
// At most five state publishes a second.
constexpr std::chrono::milliseconds kStateSpacing{200};
// Time the goodbye may take to have "offline" acknowledged and disconnect.
constexpr std::chrono::milliseconds kGoodbye{600};
constexpr int kKeepAliveSeconds = 10;
}  // namespace publisher_timing
