/*
 * Runs a real mosquitto broker as a child process for tests, alongside a libmosquitto subscriber
 * that records what it receives. TestBroker picks a free loopback port once, at construction. Each
 * Start writes a configuration into its temporary folder and polls the port until the broker
 * accepts. Stop, Pause and Resume act on the process through signals. TestSubscriber's callbacks
 * run on libmosquitto's network thread and write under m_mutex, while the Wait methods run the Qt
 * event loop on the test thread and read copies under the same lock.
 */
#include "broker/test_broker.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "broker/mosquitto_library.h"

namespace {

// A port nobody listens on right now: bound to 127.0.0.1 with port 0, read
// back and released.
uint16_t FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) {
    return 0;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  uint16_t port = 0;
  // Port 0 lets the kernel choose an unused port, and getsockname reads back which one it gave. On
  // any failure the result stays 0, which Start reports as no free port.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

bool Accepts(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) {
    return false;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return accepted;
}

// Searches PATH first, then the sbin folders, which PATH may not include. The result is empty when
// neither has the program.
QString FindProgram(const QString& name) {
  QString path = QStandardPaths::findExecutable(name);
  if (path.isEmpty()) {
    path = QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/local/sbin", "/sbin"});
  }
  return path;
}

}  // namespace

// The port is fixed here, so every Start of this broker, restarts included, listens on the same
// port, and a subscriber's reconnects find it again.
TestBroker::TestBroker(const Options& options) : m_options(options), m_port(FreePort()) {
  m_process.setProcessChannelMode(QProcess::MergedChannels);
}

TestBroker::~TestBroker() { Stop(); }

QString TestBroker::Program() { return FindProgram(QStringLiteral("mosquitto")); }

bool TestBroker::WriteConfig() {
  const QString folder = m_folder.path();
  QString config = QStringLiteral("listener %1 127.0.0.1\n").arg(m_port);
  config += QStringLiteral("log_dest file %1/broker.log\n").arg(folder);
  // Run as root, the broker would switch to its own user, which may not write here.
  if (geteuid() == 0) {
    config += QStringLiteral("user root\n");
  }
  if (m_options.persistence) {
    config += QStringLiteral("persistence true\npersistence_location %1/\n").arg(folder);
  }
  if (m_options.user.isEmpty()) {
    config += QStringLiteral("allow_anonymous true\n");
  } else {
    const QString passwords = folder + QStringLiteral("/passwords");
    const QString tool = FindProgram(QStringLiteral("mosquitto_passwd"));
    if (tool.isEmpty()) {
      m_problem = QStringLiteral("mosquitto_passwd is not installed");
      return false;
    }
    // -c creates the password file and -b takes the password from the arguments instead of a
    // prompt. A non-zero exit ends Start with the reason in m_problem.
    if (QProcess::execute(tool, {"-c", "-b", passwords, m_options.user, m_options.password}) != 0) {
      m_problem = QStringLiteral("mosquitto_passwd failed");
      return false;
    }
    config += QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(passwords);
  }
  QFile file(folder + QStringLiteral("/mosquitto.conf"));
  if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
    m_problem = QStringLiteral("cannot write the broker's configuration");
    return false;
  }
  return true;
}

bool TestBroker::Start() {
  // m_port is 0 when FreePort failed. An invalid QTemporaryDir has no folder for the configuration
  // or the log.
  if (m_port == 0 || !m_folder.isValid()) {
    m_problem = QStringLiteral("no free port or no temporary folder");
    return false;
  }
  if (!WriteConfig()) {
    return false;
  }
  m_process.start(Program(), {"-c", m_folder.path() + QStringLiteral("/mosquitto.conf")});
  if (!m_process.waitForStarted()) {
    m_problem = QStringLiteral("mosquitto did not start: ") + m_process.errorString();
    return false;
  }
  // The wait ends when the port accepts or the process exits. A broker that dies on a bad
  // configuration therefore stops the wait at once instead of after kTestWaitLimitMs.
  const bool up =
      QTest::qWaitFor([this] { return m_process.state() != QProcess::Running || Accepts(m_port); },
                      kTestWaitLimitMs);
  if (!up || m_process.state() != QProcess::Running) {
    QFile log(m_folder.path() + QStringLiteral("/broker.log"));
    (void)log.open(QIODevice::ReadOnly);
    // The log, together with the merged stdout and stderr set up in the constructor, carries
    // mosquitto's own reason for the failure.
    m_problem = QStringLiteral("mosquitto did not come up: ") + QString::fromUtf8(log.readAll()) +
                QString::fromUtf8(m_process.readAll());
    return false;
  }
  return true;
}

void TestBroker::Stop() {
  if (m_process.state() == QProcess::NotRunning) {
    return;
  }
  // A stopped process does not act on SIGTERM until it is continued. Without Resume, terminating a
  // paused broker would wait the full limit before kill.
  Resume();
  m_process.terminate();
  if (!m_process.waitForFinished(kTestWaitLimitMs)) {
    m_process.kill();
    m_process.waitForFinished();
  }
}

// Reads the whole log from the start on every poll, so a line written before the call also
// matches. MultilineOption lets ^ and $ anchor at each line.
bool TestBroker::WaitForLogLine(const QString& pattern) const {
  const QRegularExpression expression(pattern, QRegularExpression::MultilineOption);
  QFile log(m_folder.path() + QStringLiteral("/broker.log"));
  return QTest::qWaitFor(
      [&] {
        if (!log.isOpen() && !log.open(QIODevice::ReadOnly)) {
          return false;
        }
        log.seek(0);
        return expression.match(QString::fromUtf8(log.readAll())).hasMatch();
      },
      kTestWaitLimitMs);
}

void TestBroker::Pause() {
  if (m_process.state() == QProcess::Running) {
    // SIGSTOP freezes the process without closing its sockets, so clients keep their connections
    // but get no answers.
    kill(pid_t(m_process.processId()), SIGSTOP);
  }
}

void TestBroker::Resume() {
  if (m_process.state() == QProcess::Running) {
    kill(pid_t(m_process.processId()), SIGCONT);
  }
}

TestSubscriber::TestSubscriber(uint16_t port, std::string topicFilter)
    : m_filter(std::move(topicFilter)) {
  EnsureMosquittoLibrary();
  // This object is passed as the callbacks' user data, which is how the static callbacks reach it.
  // Clean session is on. A failed mosquitto_new leaves m_client null, and the Wait methods then
  // time out.
  m_client = mosquitto_new(nullptr, true, this);
  if (m_client == nullptr) {
    return;
  }
  mosquitto_connect_callback_set(m_client, &TestSubscriber::OnConnect);
  mosquitto_subscribe_callback_set(m_client, &TestSubscriber::OnSubscribe);
  mosquitto_message_callback_set(m_client, &TestSubscriber::OnMessage);
  // Reconnects are tried every second, with no growing back-off.
  mosquitto_reconnect_delay_set(m_client, 1, 1, false);
  mosquitto_connect_async(m_client, "127.0.0.1", port, 60);
  // The network runs on libmosquitto's own thread, so connecting and subscribing happen there, not
  // on the test thread.
  mosquitto_loop_start(m_client);
}

TestSubscriber::~TestSubscriber() {
  if (m_client != nullptr) {
    mosquitto_disconnect(m_client);
    // loop_stop without force waits for the network thread, which ends after the disconnect. Only
    // then is the client destroyed.
    mosquitto_loop_stop(m_client, false);
    mosquitto_destroy(m_client);
  }
}

bool TestSubscriber::WaitSubscribed() {
  return QTest::qWaitFor(
      [this] {
        std::lock_guard lock(m_mutex);
        return m_subscribed;
      },
      kTestWaitLimitMs);
}

bool TestSubscriber::WaitFor(const std::function<bool(const Messages&)>& done) {
  // Each poll hands done a fresh copy of the messages, so the predicate runs without holding the
  // lock.
  return QTest::qWaitFor([&] { return done(Received()); }, kTestWaitLimitMs);
}

TestSubscriber::Messages TestSubscriber::Received() const {
  std::lock_guard lock(m_mutex);
  return m_messages;
}

// Runs on every successful connect, reconnects included. With a clean session the broker forgets
// the old subscription, so subscribing again here keeps the filter live after a restart. Non-zero
// codes are refused connections and are ignored.
void TestSubscriber::OnConnect(mosquitto* client, void* self, int code) {
  if (code == 0) {
    mosquitto_subscribe(client, nullptr, static_cast<TestSubscriber*>(self)->m_filter.c_str(), 1);
  }
}

// Any acknowledgement counts, whatever QoS was granted. m_subscribed never returns to false across
// reconnects.
void TestSubscriber::OnSubscribe(mosquitto*, void* self, int, int, const int*) {
  auto* subscriber = static_cast<TestSubscriber*>(self);
  std::lock_guard lock(subscriber->m_mutex);
  subscriber->m_subscribed = true;
}

void TestSubscriber::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto* subscriber = static_cast<TestSubscriber*>(self);
  Message copy;
  copy.topic = message->topic;
  // The payload is copied by length, so payloads with zero bytes or no terminator arrive whole.
  // The copy is made before taking the lock to keep the locked section short.
  copy.payload.assign(static_cast<const char*>(message->payload), size_t(message->payloadlen));
  copy.qos = message->qos;
  copy.retained = message->retain;
  std::lock_guard lock(subscriber->m_mutex);
  subscriber->m_messages.push_back(std::move(copy));
}

// copy_if walks the input in order, so arrival order is kept. Topics are compared exactly, with no
// wildcards.
TestSubscriber::Messages OnTopic(const TestSubscriber::Messages& messages,
                                 const std::string& topic) {
  TestSubscriber::Messages selected;
  std::copy_if(messages.begin(), messages.end(), std::back_inserter(selected),
               [&](const TestSubscriber::Message& message) { return message.topic == topic; });
  return selected;
}
