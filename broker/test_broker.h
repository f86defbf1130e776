#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

// A real mosquitto for tests and benchmarks: its own configuration in a
// temporary folder, listening on 127.0.0.1 only, on a port picked free at
// construction and kept across restarts.
class TestBroker {
 public:
  struct Options {
    bool persistence = false;  // retained messages survive a Stop() and Start()
    QString user;              // with a user: no anonymous clients, one password
    QString password;
  };

  explicit TestBroker(const Options& options);
  TestBroker() : TestBroker(Options{}) {}
  ~TestBroker();
  TestBroker(const TestBroker&) = delete;
  TestBroker& operator=(const TestBroker&) = delete;

  // The mosquitto program, looked for in PATH and the sbin folders; empty when
  // it is not installed.
  [[nodiscard]] static QString Program();

  // Starts the broker and waits until it accepts connections. False (with the
  // reason in Problem()) when it does not come up.
  [[nodiscard]] bool Start();
  // Ends the broker as a service manager would (SIGTERM): a persistent broker
  // saves its retained messages first.
  void Stop();
  // Freezes and thaws the process: connections stay open, nothing is answered.
  void Pause();
  void Resume();

  [[nodiscard]] uint16_t Port() const { return m_port; }
  // Runs the Qt event loop until a line of the broker's log matches `pattern`.
  [[nodiscard]] bool WaitForLogLine(const QString& pattern) const;
  [[nodiscard]] const QString& Problem() const { return m_problem; }

 private:
  [[nodiscard]] bool WriteConfig();

  Options m_options;
  QTemporaryDir m_folder;
  QProcess m_process;
  uint16_t m_port = 0;
  QString m_problem;
};

// Subscribes to a topic filter with QoS 1 on a TestBroker and records every
// message, on libmosquitto's own network thread. Subscribes again after a
// reconnect, so it follows a broker restart.
class TestSubscriber {
 public:
  struct Message {
    std::string topic;
    std::string payload;
    int qos = 0;
    bool retained = false;
  };
  using Messages = std::vector<Message>;

  TestSubscriber(uint16_t port, std::string topicFilter);
  ~TestSubscriber();
  TestSubscriber(const TestSubscriber&) = delete;
  TestSubscriber& operator=(const TestSubscriber&) = delete;

  // Runs the Qt event loop until the subscription is acknowledged.
  [[nodiscard]] bool WaitSubscribed();
  // Runs the Qt event loop until `done` holds for the messages so far.
  [[nodiscard]] bool WaitFor(const std::function<bool(const Messages&)>& done);
  [[nodiscard]] Messages Received() const;

 private:
  static void OnConnect(mosquitto* client, void* self, int code);
  static void OnSubscribe(mosquitto*, void* self, int, int, const int*);
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);

  const std::string m_filter;
  mosquitto* m_client = nullptr;
  mutable std::mutex m_mutex;
  Messages m_messages;
  bool m_subscribed = false;
};

// Messages on one topic, in arrival order.
[[nodiscard]] TestSubscriber::Messages OnTopic(const TestSubscriber::Messages& messages,
                                               const std::string& topic);

// The generous limit of every wait in these tests: a wait that fails means the
// event never came, not that it was slow.
constexpr int kTestWaitLimitMs = 30000;
