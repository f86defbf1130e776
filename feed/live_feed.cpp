/*
 * Owns the hub and, while the feed is enabled and listening, a FeedServer over it. Apply replaces
 * any server and either reports the feed off or tries to listen, recording the outcome in the
 * status text, the log and the failed flag, then emits statusChanged.
 */
#include "feed/live_feed.h"

#include <QHostAddress>

#include "feed/feed_server.h"

LiveFeed::LiveFeed(std::chrono::milliseconds minInterval, QObject* parent)
    : QObject(parent), m_hub(minInterval), m_status(QStringLiteral("The live feed is off.")) {
  connect(&m_hub, &FeedHub::documentChanged, this, &LiveFeed::documentChanged);
}

LiveFeed::~LiveFeed() = default;

void LiveFeed::Apply(const LocalFeedSettings& settings) {
  // Counts as unchanged only while a server runs, so applying the same settings after a failure
  // tries again, which is how a port freed since gets picked up.
  const bool same = m_server && settings.enabled && settings.address == m_settings.address &&
                    settings.port == m_settings.port;
  m_settings = settings;
  if (same) return;
  // A failed attempt counts as on, so turning it off still logs the stop.
  const bool wasOn = m_server != nullptr || m_failed;
  // The old listener closes before the new one binds, so the two never compete for a port.
  m_server.reset();
  m_failed = false;
  if (!settings.enabled) {
    m_status = QStringLiteral("The live feed is off.");
    if (wasOn) Log(QStringLiteral("live feed stopped"));
    emit statusChanged(m_status);
    return;
  }
  // IPv6 addresses are bracketed: "::1" on 8700 gives "[::1]:8700".
  const QString where = QStringLiteral("%1:%2").arg(
      QHostAddress(settings.address).protocol() == QAbstractSocket::IPv6Protocol
          ? QStringLiteral("[%1]").arg(settings.address)
          : settings.address,
      QString::number(settings.port));
  auto server = std::make_unique<FeedServer>(m_hub);
  const QString error = server->Listen(QHostAddress(settings.address), settings.port);
  if (error.isEmpty()) {
    m_server = std::move(server);
    m_status = QStringLiteral("The live feed listens on http://%1/").arg(where);
    Log(QStringLiteral("live feed listening on %1").arg(where));
  } else {
    m_failed = true;
    m_status = QStringLiteral("The live feed cannot listen on %1: %2").arg(where, error);
    Log(QStringLiteral("live feed cannot listen on %1: %2").arg(where, error));
  }
  emit statusChanged(m_status);
}
