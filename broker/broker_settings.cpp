/*
 * Checks broker settings in a fixed order: host, then port, then credentials, then prefix, and
 * stops at the first problem found. Usable settings also get their state and status topics, built
 * on the prefix after its trailing slashes are removed.
 */
#include "broker/broker_settings.h"

namespace {

// A topic is at most 65535 bytes of UTF-8 on the wire.
constexpr qsizetype kLongestTopic = 65535;

QString PrefixProblem(const QString& prefix) {
  if (prefix.isEmpty()) {
    return QStringLiteral("the topic prefix is empty");
  }
  if (prefix.contains(QLatin1Char('+')) || prefix.contains(QLatin1Char('#'))) {
    return QStringLiteral("the topic prefix must not contain + or #");
  }
  if (prefix.contains(QChar(0))) {
    return QStringLiteral("the topic prefix must not contain a NUL character");
  }
  // "/status" is the longer of the two suffixes, so this check also covers the state topic. A
  // prefix of 65535 bytes becomes 65542 bytes here and is refused.
  if ((prefix + QStringLiteral("/status")).toUtf8().size() > kLongestTopic) {
    return QStringLiteral("the topic prefix is too long");
  }
  return {};
}

}  // namespace

BrokerTopics CheckBrokerSettings(const BrokerSettings& settings) {
  BrokerTopics topics;
  if (settings.host.trimmed().isEmpty()) {
    topics.problem = QStringLiteral("no broker host");
    return topics;
  }
  if (settings.port == 0) {
    topics.problem = QStringLiteral("no broker port");
    return topics;
  }
  // The protocol carries a password only together with a user name.
  if (settings.user.isEmpty() && !settings.password.isEmpty()) {
    topics.problem = QStringLiteral("a password needs a user name");
    return topics;
  }
  QString prefix = settings.topicPrefix;
  // "kelvo/court-1///" becomes "kelvo/court-1", and "/" becomes empty, which PrefixProblem then
  // refuses.
  while (prefix.endsWith(QLatin1Char('/'))) {
    prefix.chop(1);
  }
  topics.problem = PrefixProblem(prefix);
  if (topics.problem.isEmpty()) {
    topics.state = prefix + QStringLiteral("/state");
    topics.status = prefix + QStringLiteral("/status");
  }
  return topics;
}
