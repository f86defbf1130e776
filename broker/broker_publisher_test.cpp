#include "broker/broker_publisher.h"

#include <QProcess>
#include <QStringList>
#include <QTest>

#include <signal.h>

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "broker/test_broker.h"

namespace {

constexpr char kPrefix[] = "kelvo/court-1";
constexpr char kStateTopic[] = "kelvo/court-1/state";
constexpr char kStatusTopic[] = "kelvo/court-1/status";

using Messages = TestSubscriber::Messages;

// The payloads on a topic, in arrival order.
std::vector<std::string> Payloads(const Messages& messages, const std::string& topic) {
  std::vector<std::string> payloads;
  for (const auto& message : OnTopic(messages, topic)) {
    payloads.push_back(message.payload);
  }
  return payloads;
}

bool LastIs(const Messages& messages, const std::string& topic, const std::string& payload) {
  const Messages onTopic = OnTopic(messages, topic);
  return !onTopic.empty() && onTopic.back().payload == payload;
}

std::string Document(int n) { return "{\"version\":1,\"sequence\":" + std::to_string(n) + "}"; }

// Starts a real broker per test and records the publisher's statuses.
class BrokerPublisherTest : public testing::Test {
 protected:
  void SetUp() override {
    if (TestBroker::Program().isEmpty()) {
      GTEST_SKIP() << "the mosquitto program is missing (Debian package mosquitto): "
                      "the broker tests need a real broker";
    }
  }

  BrokerSettings SettingsFor(const TestBroker& broker) const {
    BrokerSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = broker.Port();
    settings.topicPrefix = kPrefix;
    return settings;
  }

  void Watch(BrokerPublisher& publisher) {
    QObject::connect(&publisher, &BrokerPublisher::StatusChanged, &publisher,
                     [this](const QString& text) { m_statuses << text; });
  }

  // Waits for a status that starts with `start`, later than the first `from`
  // statuses; returns its index or -1.
  int WaitStatus(const QString& start, int from = 0) {
    int found = -1;
    (void)QTest::qWaitFor(
        [&] {
          for (int i = from; i < m_statuses.size(); ++i) {
            if (m_statuses[i].startsWith(start)) {
              found = i;
              return true;
            }
          }
          return false;
        },
        kTestWaitLimitMs);
    return found;
  }

  QStringList m_statuses;
};

// The document is retained with QoS 1 on <prefix>/state, next to a retained
// "online": a subscriber that comes later gets the newest document at once.
TEST_F(BrokerPublisherTest, StateIsRetainedForLaterSubscribers) {
  TestBroker broker;
  ASSERT_TRUE(broker.Start()) << broker.Problem().toStdString();
  TestSubscriber early(broker.Port(), kStateTopic);
  ASSERT_TRUE(early.WaitSubscribed());

  BrokerPublisher publisher;
  Watch(publisher);
  publisher.PublishState(QByteArray::fromStdString(Document(1)));
  publisher.Start(SettingsFor(broker));
  ASSERT_GE(WaitStatus("connected"), 0) << m_statuses.join(", ").toStdString();
  publisher.PublishState(QByteArray::fromStdString(Document(2)));
  ASSERT_TRUE(early.WaitFor([](const Messages& m) { return LastIs(m, kStateTopic, Document(2)); }));

  TestSubscriber late(broker.Port(), "kelvo/court-1/#");
  ASSERT_TRUE(late.WaitFor([](const Messages& m) {
    return !OnTopic(m, kStateTopic).empty() && !OnTopic(m, kStatusTopic).empty();
  }));
  const Messages state = OnTopic(late.Received(), kStateTopic);
  EXPECT_EQ(state.front().payload, Document(2));
  EXPECT_TRUE(state.front().retained);
  EXPECT_EQ(state.front().qos, 1);  // what a QoS 1 subscription gets of a QoS 1 publish
  const Messages status = OnTopic(late.Received(), kStatusTopic);
  EXPECT_EQ(status.front().payload, "online");
  EXPECT_TRUE(status.front().retained);
  EXPECT_EQ(status.front().qos, 1);
}

// A burst of documents is coalesced: the newest arrives, far fewer than all of
// them go out, and a document equal to the last one sent is not sent again.
TEST_F(BrokerPublisherTest, BurstIsCoalescedAndTheNewestWins) {
  TestBroker broker;
  ASSERT_TRUE(broker.Start()) << broker.Problem().toStdString();
  TestSubscriber subscriber(broker.Port(), kStateTopic);
  ASSERT_TRUE(subscriber.WaitSubscribed());
  BrokerPublisher publisher;
  Watch(publisher);
  publisher.Start(SettingsFor(broker));
  ASSERT_GE(WaitStatus("connected"), 0) << m_statuses.join(", ").toStdString();

  for (int n = 1; n <= 50; ++n) {
    publisher.PublishState(QByteArray::fromStdString(Document(n)));
  }
  ASSERT_TRUE(
      subscriber.WaitFor([](const Messages& m) { return LastIs(m, kStateTopic, Document(50)); }));
  const size_t afterBurst = Payloads(subscriber.Received(), kStateTopic).size();
  EXPECT_LE(afterBurst, 10u);

  publisher.PublishState(QByteArray::fromStdString(Document(50)));
  publisher.PublishState("marker");
  ASSERT_TRUE(
      subscriber.WaitFor([](const Messages& m) { return LastIs(m, kStateTopic, "marker"); }));
  const std::vector<std::string> all = Payloads(subscriber.Received(), kStateTopic);
  EXPECT_EQ(std::vector<std::string>(all.begin() + long(afterBurst), all.end()),
            std::vector<std::string>{"marker"});
}

// The broker goes away and comes back on the same port: the publisher
// reconnects by itself, the retained document and "online" are there again
// (with a persistent broker and without one, which lost them), and a document
// published after the restart arrives.
class BrokerRestartTest : public BrokerPublisherTest, public testing::WithParamInterface<bool> {};

TEST_P(BrokerRestartTest, PublisherReconnectsAndRepublishes) {
  TestBroker::Options options;
  options.persistence = GetParam();
  TestBroker broker(options);
  ASSERT_TRUE(broker.Start()) << broker.Problem().toStdString();
  BrokerPublisher publisher;
  Watch(publisher);
  publisher.Start(SettingsFor(broker));
  publisher.PublishState(QByteArray::fromStdString(Document(1)));
  {
    TestSubscriber before(broker.Port(), kStateTopic);
    ASSERT_TRUE(
        before.WaitFor([](const Messages& m) { return LastIs(m, kStateTopic, Document(1)); }));
  }

  broker.Stop();
  const int down = WaitStatus("down: ");
  ASSERT_GE(down, 0) << m_statuses.join(", ").toStdString();
  ASSERT_TRUE(broker.Start()) << broker.Problem().toStdString();
  ASSERT_GE(WaitStatus("connected", down), 0) << m_statuses.join(", ").toStdString();

  TestSubscriber after(broker.Port(), "kelvo/court-1/#");
  ASSERT_TRUE(after.WaitFor([](const Messages& m) {
    return LastIs(m, kStateTopic, Document(1)) && LastIs(m, kStatusTopic, "online");
  }));
  publisher.PublishState(QByteArray::fromStdString(Document(2)));
  ASSERT_TRUE(after.WaitFor([](const Messages& m) { return LastIs(m, kStateTopic, Document(2)); }));
}

INSTANTIATE_TEST_SUITE_P(Persistence, BrokerRestartTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Persistent" : "Forgetful";
                         });

// A program killed without warning leaves "offline", retained, by its last will.
TEST_F(BrokerPublisherTest, KilledProgramLeavesOfflineByItsWill) {
  TestBroker broker;
  ASSERT_TRUE(broker.Start()) << broker.Problem().toStdString();
  TestSubscriber watcher(broker.Port(), kStatusTopic);
  ASSERT_TRUE(watcher.WaitSubscribed());

  QProcess program;
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.start(KELVO_TEST_PUBLISHER_PATH, {"127.0.0.1", QString::number(broker.Port()), kPrefix,
                                            QString::fromStdString(Document(7))});
  ASSERT_TRUE(program.waitForStarted());
  ASSERT_TRUE(watcher.WaitFor([](const Messages& m) { return LastIs(m, kStatusTopic, "online"); }));
  kill(pid_t(program.processId()), SIGKILL);
  ASSERT_TRUE(program.waitForFinished(kTestWaitLimitMs));

  ASSERT_TRUE(
      watcher.WaitFor([](const Messages& m) { return LastIs(m, kStatusTopic, "offline"); }));
  TestSubscriber late(broker.Port(), "kelvo/court-1/#");
  ASSERT_TRUE(late.WaitFor([](const Messages& m) {
    return !OnTopic(m, kStatusTopic).empty() && !OnTopic(m, kStateTopic).empty();
  }));
  const Messages status = OnTopic(late.Received(), kStatusTopic);
  EXPECT_EQ(status.front().payload, "offline");
  EXPECT_TRUE(status.front().retained);
  EXPECT_EQ(OnTopic(late.Received(), kStateTopic).front().payload, Document(7));
}

// A clean Stop() says "offline" itself, retained, and reports "stopped".
TEST_F(BrokerPublisherTest, StopPublishesOffline) {
  TestBroker broker;
  ASSERT_TRUE(broker.Start()) << broker.Problem().toStdString();
  TestSubscriber watcher(broker.Port(), kStatusTopic);
  ASSERT_TRUE(watcher.WaitSubscribed());
  BrokerPublisher publisher;
  Watch(publisher);
  publisher.Start(SettingsFor(broker));
  ASSERT_TRUE(watcher.WaitFor([](const Messages& m) { return LastIs(m, kStatusTopic, "online"); }));

  publisher.Stop();
  EXPECT_EQ(m_statuses.last(), "stopped");
  // A clean goodbye, not the will: the broker saw the client disconnect.
  EXPECT_TRUE(broker.WaitForLogLine(R"(^\d+: Client kelvo-[0-9a-f]+ disconnected\.$)"));
  ASSERT_TRUE(
      watcher.WaitFor([](const Messages& m) { return LastIs(m, kStatusTopic, "offline"); }));
  TestSubscriber late(broker.Port(), kStatusTopic);
  ASSERT_TRUE(late.WaitFor([](const Messages& m) { return !m.empty(); }));
  EXPECT_EQ(late.Received().front().payload, "offline");
  EXPECT_TRUE(late.Received().front().retained);
}

// Start on a running publisher moves it: the old prefix is left "offline", the
// new one gets "online" and the newest document.
TEST_F(BrokerPublisherTest, StartAgainMovesToTheNewPrefix) {
  TestBroker broker;
  ASSERT_TRUE(broker.Start()) << broker.Problem().toStdString();
  TestSubscriber subscriber(broker.Port(), "kelvo/#");
  ASSERT_TRUE(subscriber.WaitSubscribed());
  BrokerPublisher publisher;
  Watch(publisher);
  publisher.Start(SettingsFor(broker));
  publisher.PublishState(QByteArray::fromStdString(Document(4)));
  ASSERT_TRUE(
      subscriber.WaitFor([](const Messages& m) { return LastIs(m, kStateTopic, Document(4)); }));

  BrokerSettings moved = SettingsFor(broker);
  moved.topicPrefix = "kelvo/court-2/";
  publisher.Start(moved);
  ASSERT_TRUE(subscriber.WaitFor([](const Messages& m) {
    return LastIs(m, kStatusTopic, "offline") && LastIs(m, "kelvo/court-2/status", "online") &&
           LastIs(m, "kelvo/court-2/state", Document(4));
  }));
}

// With no broker at Start, the publisher keeps trying and connects once the
// broker is there; the document handed over meanwhile arrives.
TEST_F(BrokerPublisherTest, BrokerDownAtStartIsJoinedWhenItComesUp) {
  TestBroker broker;  // not started yet: its port refuses connections
  BrokerPublisher publisher;
  Watch(publisher);
  publisher.Start(SettingsFor(broker));
  publisher.PublishState(QByteArray::fromStdString(Document(3)));
  ASSERT_GE(WaitStatus("down: "), 0) << m_statuses.join(", ").toStdString();

  ASSERT_TRUE(broker.Start()) << broker.Problem().toStdString();
  ASSERT_GE(WaitStatus("connected"), 0) << m_statuses.join(", ").toStdString();
  TestSubscriber subscriber(broker.Port(), kStateTopic);
  ASSERT_TRUE(
      subscriber.WaitFor([](const Messages& m) { return LastIs(m, kStateTopic, Document(3)); }));
}

// A broker that stops answering (frozen) holds up neither PublishState nor
// Stop; once it runs again, the status it ends with is "offline".
TEST_F(BrokerPublisherTest, FrozenBrokerHoldsUpNothing) {
  TestBroker broker;
  ASSERT_TRUE(broker.Start()) << broker.Problem().toStdString();
  auto publisher = std::make_unique<BrokerPublisher>();
  Watch(*publisher);
  publisher->Start(SettingsFor(broker));
  publisher->PublishState(QByteArray::fromStdString(Document(1)));
  {
    TestSubscriber subscriber(broker.Port(), kStateTopic);
    ASSERT_TRUE(
        subscriber.WaitFor([](const Messages& m) { return LastIs(m, kStateTopic, Document(1)); }));
  }

  broker.Pause();
  for (int n = 2; n <= 20; ++n) {
    publisher->PublishState(QByteArray::fromStdString(Document(n)));
    QTest::qWait(20);
  }
  publisher->Stop();
  publisher.reset();
  broker.Resume();

  TestSubscriber late(broker.Port(), kStatusTopic);
  ASSERT_TRUE(late.WaitFor([](const Messages& m) { return LastIs(m, kStatusTopic, "offline"); }));
}

// With a password on the broker: the right one connects, a wrong one is
// reported as down; no status ever shows the password.
TEST_F(BrokerPublisherTest, PasswordNeverShows) {
  struct Case {
    const char* password;
    const char* status;
  };
  const Case cases[] = {
      {"Right-Secret-17", "connected"},
      {"Wrong-Secret-42", "down: "},
  };
  TestBroker::Options options;
  options.user = "court";
  options.password = "Right-Secret-17";
  TestBroker broker(options);
  ASSERT_TRUE(broker.Start()) << broker.Problem().toStdString();

  for (const Case& c : cases) {
    m_statuses.clear();
    BrokerPublisher publisher;
    Watch(publisher);
    BrokerSettings settings = SettingsFor(broker);
    settings.user = "court";
    settings.password = c.password;
    publisher.Start(settings);
    EXPECT_GE(WaitStatus(c.status), 0) << c.password << ": " << m_statuses.join(", ").toStdString();
    publisher.Stop();
    EXPECT_FALSE(m_statuses.join("\n").contains("Secret")) << m_statuses.join(", ").toStdString();
    if (std::string(c.status) != "connected") {
      EXPECT_FALSE(m_statuses.contains("connected")) << c.password;
    }
  }
}

}  // namespace
