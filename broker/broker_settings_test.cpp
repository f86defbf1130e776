/*
 * Table-driven checks of CheckBrokerSettings, first for topic prefixes and then for host, port and
 * credentials. A last test shows that BrokerPublisher::Start reports unusable settings through
 * StatusChanged straight away and starts no worker.
 */
#include "broker/broker_settings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "broker/broker_publisher.h"

namespace {

BrokerSettings Settings(const QString& prefix) {
  BrokerSettings settings;
  settings.host = QStringLiteral("127.0.0.1");
  settings.topicPrefix = prefix;
  return settings;
}

// Each prefix gives its two topics, or the reason it is refused.
TEST(BrokerSettingsTest, TopicPrefixes) {
  struct Case {
    QString prefix;
    QString state;
    QString problem;
  };
  // On its own this prefix fits in 65535 bytes, but the added "/status" pushes the status topic
  // over the limit.
  const QString tooLong(65535, QLatin1Char('a'));
  const Case cases[] = {
      {"kelvo/court-1", "kelvo/court-1/state", ""},
      {"kelvo/court-1/", "kelvo/court-1/state", ""},
      {"kelvo/court-1///", "kelvo/court-1/state", ""},
      {"/venue", "/venue/state", ""},
      {QString::fromUtf8("hala/kurt-\xc4\x8d"), QString::fromUtf8("hala/kurt-\xc4\x8d/state"), ""},
      {"", "", "the topic prefix is empty"},
      {"/", "", "the topic prefix is empty"},
      {"kelvo/+/court", "", "the topic prefix must not contain + or #"},
      {"kelvo/#", "", "the topic prefix must not contain + or #"},
      {QString("kelvo") + QChar(0) + "x", "", "the topic prefix must not contain a NUL character"},
      {tooLong, "", "the topic prefix is too long"},
  };
  for (const Case& c : cases) {
    const BrokerTopics topics = CheckBrokerSettings(Settings(c.prefix));
    // Only the first 40 characters go into the failure message, so the long case does not flood
    // the output.
    EXPECT_EQ(topics.state, c.state) << c.prefix.left(40).toStdString();
    EXPECT_EQ(topics.problem, c.problem) << c.prefix.left(40).toStdString();
    if (c.problem.isEmpty()) {
      // The status topic shares the state topic's stem: dropping the six characters of "/state"
      // from "/venue/state" and adding "/status" gives "/venue/status".
      EXPECT_EQ(topics.status, topics.state.chopped(6) + "/status");
    }
  }
}

// Settings that cannot connect are refused before anything starts.
TEST(BrokerSettingsTest, HostPortAndCredentials) {
  struct Case {
    QString host;
    uint16_t port;
    QString user;
    QString password;
    QString problem;
  };
  const Case cases[] = {
      {"broker.local", 1883, "", "", ""},
      {"broker.local", 8883, "court", "secret", ""},
      {"broker.local", 1883, "court", "", ""},
      {"", 1883, "", "", "no broker host"},
      {"  ", 1883, "", "", "no broker host"},
      {"broker.local", 0, "", "", "no broker port"},
      {"broker.local", 1883, "", "secret", "a password needs a user name"},
  };
  for (const Case& c : cases) {
    BrokerSettings settings = Settings("kelvo/court-1");
    settings.host = c.host;
    settings.port = c.port;
    settings.user = c.user;
    settings.password = c.password;
    EXPECT_EQ(CheckBrokerSettings(settings).problem, c.problem) << c.host.toStdString();
  }
}

// Start says at once why refused settings do not start, and starts nothing.
TEST(BrokerSettingsTest, StartRefusesUnusableSettings) {
  BrokerPublisher publisher;
  QSignalSpy statuses(&publisher, &BrokerPublisher::StatusChanged);
  publisher.Start(Settings("kelvo/#"));
  // The spy counts the signal without running an event loop, so Start must emit the refusal before
  // it returns.
  ASSERT_EQ(statuses.count(), 1);
  EXPECT_EQ(statuses.at(0).at(0).toString(),
            "not started: the topic prefix must not contain + or #");
  // Nothing was started, so Stop emits no "stopped" and the count stays at one.
  publisher.Stop();  // nothing runs, so nothing stops
  EXPECT_EQ(statuses.count(), 1);
}

}  // namespace
