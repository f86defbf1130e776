#include "broker/publisher_worker.h"

#include <mosquitto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

using namespace publisher_timing;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

BrokerMailbox::BrokerMailbox() : m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

BrokerMailbox::~BrokerMailbox() {
  if (m_wakeFd >= 0) {
    close(m_wakeFd);
  }
}

void BrokerMailbox::Post(const QByteArray& document) {
  bool wake = false;
  {
    std::lock_guard lock(m_mutex);
    m_document = document;
    m_hasDocument = true;
    wake = !m_wakePending;
    m_wakePending = true;
  }
  if (wake) {
    Wake();
  }
}

void BrokerMailbox::SetReporter(Reporter reporter) {
  std::lock_guard lock(m_mutex);
  m_reporter = std::move(reporter);
}

void BrokerMailbox::RequestStop() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
    m_reporter = nullptr;
    m_wakePending = true;
  }
  Wake();
}

bool BrokerMailbox::WaitFinished(milliseconds budget) {
  std::unique_lock lock(m_mutex);
  return m_finishedChanged.wait_for(lock, budget, [this] { return m_finished; });
}

BrokerMailbox::Mail BrokerMailbox::Take() {
  std::lock_guard lock(m_mutex);
  Mail mail;
  mail.stop = m_stop;
  mail.hasDocument = m_hasDocument;
  mail.document = std::exchange(m_document, QByteArray());
  m_hasDocument = false;
  m_wakePending = false;
  return mail;
}

void BrokerMailbox::Wake() {
  if (m_wakeFd >= 0) {
    const uint64_t one = 1;
    (void)!write(m_wakeFd, &one, sizeof one);
  }
}

void BrokerMailbox::DrainWake() {
  uint64_t count = 0;
  (void)!read(m_wakeFd, &count, sizeof count);
}

void BrokerMailbox::Report(const std::string& text) {
  // The reporter only posts to the GUI thread's queue, so holding the lock
  // over it keeps RequestStop from racing a report that is half sent.
  std::lock_guard lock(m_mutex);
  if (m_reporter) {
    m_reporter(text);
  }
}

void BrokerMailbox::MarkFinished() {
  {
    std::lock_guard lock(m_mutex);
    m_finished = true;
  }
  m_finishedChanged.notify_all();
}

namespace {

constexpr char kOnline[] = "online";
constexpr char kOffline[] = "offline";
constexpr int kQos = 1;
constexpr bool kRetain = true;
// Keep-alive and retry bookkeeping wants the client library called about once a
// second even when nothing else happens.
constexpr milliseconds kLongestPoll{1000};
// Without a wake-up fd, mail is looked for this often.
constexpr milliseconds kMailPoll{20};

struct ClientDeleter {
  void operator()(mosquitto* client) const { mosquitto_destroy(client); }
};
using Client = std::unique_ptr<mosquitto, ClientDeleter>;

std::string ErrnoText(int error) {
  char buffer[256] = {};
  // The GNU strerror_r may return a static text instead of filling the buffer.
  return strerror_r(error, buffer, sizeof buffer);
}

// The client library's texts end with a full stop; the status line reads
// better without it.
std::string WithoutFullStop(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

class PublisherWorker {
 public:
  PublisherWorker(BrokerWorkerConfig config, std::shared_ptr<BrokerMailbox> mailbox)
      : m_config(std::move(config)), m_mailbox(std::move(mailbox)) {}

  void Run();

 private:
  // Takes the mail; false when the worker is to stop.
  bool TakeMail();
  void Attempt();
  void ConfigureClient(mosquitto* client);
  void OnConnected(Clock::time_point now);
  void PublishDueState(Clock::time_point now);
  // One wait for the socket, the mailbox or the next deadline, then the
  // client library's share of work.
  void PollOnce(Clock::time_point wakeAt);
  void Service(short events);
  void LoseConnection(const std::string& reason);
  [[nodiscard]] std::string ReasonFor(int result, int error) const;
  [[nodiscard]] Clock::time_point NextWake(Clock::time_point now) const;
  void Goodbye();
  void Report(const std::string& text);

  static void OnConnect(mosquitto*, void* self, int code);
  static void OnPublish(mosquitto*, void* self, int mid);

  const BrokerWorkerConfig m_config;
  const std::shared_ptr<BrokerMailbox> m_mailbox;
  Client m_client;           // one client per connection attempt: nothing queued survives a drop
  bool m_accepted = false;   // the broker accepted the current connection
  bool m_announced = false;  // "online" went out on the current connection
  int m_refusal = 0;         // the broker's refusal code of the current attempt
  QByteArray m_newest;       // the newest document from the GUI thread
  bool m_newestSent = true;  // m_newest is on the current connection
  QByteArray m_lastSent;     // the document last published on the current connection
  int m_stateMid = 0;        // state publish awaiting its acknowledgement (0: none)
  int m_offlineMid = 0;
  bool m_offlineAcknowledged = false;
  Clock::time_point m_nextAttempt;
  Clock::time_point m_nextState;
  milliseconds m_retryDelay = kFirstRetry;
  std::string m_lastReport;
};

void PublisherWorker::Run() {
  m_nextAttempt = Clock::now();
  while (TakeMail()) {
    const Clock::time_point now = Clock::now();
    if (!m_client && now >= m_nextAttempt) {
      Attempt();
    }
    if (m_accepted && !m_announced) {
      OnConnected(now);
    }
    if (m_announced) {
      PublishDueState(now);
    }
    PollOnce(NextWake(Clock::now()));
  }
  Goodbye();
}

bool PublisherWorker::TakeMail() {
  BrokerMailbox::Mail mail = m_mailbox->Take();
  if (mail.hasDocument) {
    m_newest = std::move(mail.document);
    m_newestSent = false;
  }
  return !mail.stop;
}

void PublisherWorker::Attempt() {
  m_accepted = false;
  m_announced = false;
  m_refusal = 0;
  m_stateMid = 0;
  m_lastSent.clear();
  m_client.reset(mosquitto_new(m_config.clientId.c_str(), true, this));
  if (!m_client) {
    LoseConnection(ErrnoText(errno));
    return;
  }
  ConfigureClient(m_client.get());
  // The look-up of a host name happens here and may take long; Stop() does not
  // wait for it beyond its budget.
  const int result = mosquitto_connect_async(m_client.get(), m_config.host.c_str(), m_config.port,
                                             kKeepAliveSeconds);
  const int error = errno;
  if (result != MOSQ_ERR_SUCCESS && result != MOSQ_ERR_CONN_PENDING) {
    LoseConnection(ReasonFor(result, error));
  }
}

void PublisherWorker::ConfigureClient(mosquitto* client) {
  // The client is used by this thread alone, but the process has threads: the
  // library's documentation asks for threaded mode then.
  mosquitto_threaded_set(client, true);
  mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  mosquitto_int_option(client, MOSQ_OPT_TCP_NODELAY, 1);
  mosquitto_connect_callback_set(client, &PublisherWorker::OnConnect);
  mosquitto_publish_callback_set(client, &PublisherWorker::OnPublish);
  // Whatever ends the connection without a goodbye (a killed program, a pulled
  // cable after the keep-alive) leaves "offline" on the status topic.
  mosquitto_will_set(client, m_config.statusTopic.c_str(), int(std::strlen(kOffline)), kOffline,
                     kQos, kRetain);
  if (!m_config.user.empty()) {
    mosquitto_username_pw_set(client, m_config.user.c_str(),
                              m_config.password.empty() ? nullptr : m_config.password.c_str());
  }
}

void PublisherWorker::OnConnected(Clock::time_point now) {
  m_announced = true;
  m_retryDelay = kFirstRetry;
  mosquitto_publish(m_client.get(), nullptr, m_config.statusTopic.c_str(),
                    int(std::strlen(kOnline)), kOnline, kQos, kRetain);
  // The broker may have lost its retained state (a restart without
  // persistence): the newest document goes out again on every connection.
  m_newestSent = m_newest.isEmpty();
  m_nextState = now;
  Report("connected");
}

void PublisherWorker::PublishDueState(Clock::time_point now) {
  // Newest wins: a document waits while the previous one is unacknowledged or
  // the spacing has not passed, and a newer one replaces it meanwhile. So the
  // client library never holds more than one state, whatever the broker's pace.
  if (m_newestSent || m_stateMid != 0 || now < m_nextState) {
    return;
  }
  m_newestSent = true;
  if (m_newest == m_lastSent) {
    return;
  }
  int mid = 0;
  const int result = mosquitto_publish(m_client.get(), &mid, m_config.stateTopic.c_str(),
                                       int(m_newest.size()), m_newest.constData(), kQos, kRetain);
  if (result != MOSQ_ERR_SUCCESS) {
    LoseConnection(ReasonFor(result, errno));
    return;
  }
  m_stateMid = mid;
  m_lastSent = m_newest;
  m_nextState = now + kStateSpacing;
}

Clock::time_point PublisherWorker::NextWake(Clock::time_point now) const {
  if (!m_client) {
    return m_nextAttempt;
  }
  Clock::time_point wake = now + kLongestPoll;
  if (m_announced && !m_newestSent && m_stateMid == 0) {
    wake = std::min(wake, m_nextState);
  }
  return wake;
}

void PublisherWorker::PollOnce(Clock::time_point wakeAt) {
  pollfd fds[2] = {};
  nfds_t count = 0;
  const int wakeFd = m_mailbox->WakeFd();
  if (wakeFd >= 0) {
    fds[count++] = {wakeFd, POLLIN, 0};
  }
  const int socket = m_client ? mosquitto_socket(m_client.get()) : -1;
  const nfds_t socketIndex = count;
  if (socket >= 0) {
    const short events = POLLIN | (mosquitto_want_write(m_client.get()) ? POLLOUT : 0);
    fds[count++] = {socket, events, 0};
  }
  milliseconds wait =
      std::max(milliseconds(0), std::chrono::ceil<milliseconds>(wakeAt - Clock::now()));
  if (wakeFd < 0) {
    wait = std::min(wait, kMailPoll);
  }
  const int ready = poll(fds, count, int(wait.count()));
  if (ready > 0 && wakeFd >= 0 && (fds[0].revents & POLLIN) != 0) {
    m_mailbox->DrainWake();
  }
  if (m_client) {
    Service(ready > 0 && socket >= 0 ? fds[socketIndex].revents : 0);
  }
}

void PublisherWorker::Service(short events) {
  mosquitto* client = m_client.get();
  int result = MOSQ_ERR_SUCCESS;
  if ((events & (POLLIN | POLLERR | POLLHUP)) != 0) {
    result = mosquitto_loop_read(client, 1);
  }
  if (result == MOSQ_ERR_SUCCESS && (events & POLLOUT) != 0) {
    result = mosquitto_loop_write(client, 1);
  }
  if (result == MOSQ_ERR_SUCCESS) {
    result = mosquitto_loop_misc(client);
  }
  const int error = errno;
  if (result != MOSQ_ERR_SUCCESS || mosquitto_socket(client) < 0) {
    LoseConnection(ReasonFor(result, error));
  }
}

void PublisherWorker::LoseConnection(const std::string& reason) {
  m_client.reset();
  m_accepted = false;
  m_announced = false;
  m_stateMid = 0;
  Report("down: " + reason);
  m_nextAttempt = Clock::now() + m_retryDelay;
  m_retryDelay = std::min(m_retryDelay * 2, kLongestRetry);
}

std::string PublisherWorker::ReasonFor(int result, int error) const {
  if (m_refusal != 0) {
    return WithoutFullStop(mosquitto_connack_string(m_refusal));
  }
  if (result == MOSQ_ERR_ERRNO) {
    return ErrnoText(error);
  }
  if (result == MOSQ_ERR_SUCCESS) {
    result = MOSQ_ERR_CONN_LOST;
  }
  return WithoutFullStop(mosquitto_strerror(result));
}

void PublisherWorker::Goodbye() {
  if (!m_client) {
    return;
  }
  if (m_announced) {
    const Clock::time_point deadline = Clock::now() + kGoodbye;
    const int result =
        mosquitto_publish(m_client.get(), &m_offlineMid, m_config.statusTopic.c_str(),
                          int(std::strlen(kOffline)), kOffline, kQos, kRetain);
    while (result == MOSQ_ERR_SUCCESS && m_client && !m_offlineAcknowledged &&
           Clock::now() < deadline) {
      PollOnce(deadline);
    }
    // A clean disconnect only once "offline" is safely there: the broker drops
    // the will on a clean disconnect. Otherwise the connection just ends and
    // the will says "offline" for us.
    if (m_client && m_offlineAcknowledged) {
      mosquitto_disconnect(m_client.get());
      while (m_client && mosquitto_socket(m_client.get()) >= 0 &&
             mosquitto_want_write(m_client.get()) && Clock::now() < deadline) {
        PollOnce(deadline);
      }
    }
  }
  m_client.reset();
}

void PublisherWorker::Report(const std::string& text) {
  if (text != m_lastReport) {
    m_lastReport = text;
    m_mailbox->Report(text);
  }
}

void PublisherWorker::OnConnect(mosquitto*, void* self, int code) {
  auto* worker = static_cast<PublisherWorker*>(self);
  if (code == 0) {
    worker->m_accepted = true;
  } else {
    worker->m_refusal = code;
  }
}

void PublisherWorker::OnPublish(mosquitto*, void* self, int mid) {
  auto* worker = static_cast<PublisherWorker*>(self);
  if (mid == worker->m_stateMid) {
    worker->m_stateMid = 0;
  }
  if (worker->m_offlineMid != 0 && mid == worker->m_offlineMid) {
    worker->m_offlineAcknowledged = true;
  }
}

}  // namespace

void RunPublisherWorker(BrokerWorkerConfig config, std::shared_ptr<BrokerMailbox> mailbox) {
  {
    PublisherWorker worker(std::move(config), mailbox);
    worker.Run();
  }
  mailbox->MarkFinished();
}
