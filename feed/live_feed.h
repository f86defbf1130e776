#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "feed/feed_hub.h"
#include "feed/feed_settings.h"

class FeedServer;

// The live feed as the program runs it: the hub every reader shares, and the
// local feed's server while it is enabled. The application owns one; the
// operator's window hands it the match and opens its dialog. Nothing here
// touches the panels: a feed that cannot listen is reported and stays off.
class LiveFeed : public QObject {
  Q_OBJECT

 public:
  explicit LiveFeed(std::chrono::milliseconds minInterval = FeedHub::kMinInterval,
                    QObject* parent = nullptr);
  ~LiveFeed() override;
  Q_DISABLE_COPY_MOVE(LiveFeed)

  [[nodiscard]] FeedHub& Hub() { return m_hub; }
  // The server while the local feed listens; null otherwise.
  [[nodiscard]] FeedServer* Server() { return m_server.get(); }

  // Starts, moves or stops the local feed as the settings say.
  void Apply(const LocalFeedSettings& settings);
  [[nodiscard]] const LocalFeedSettings& Settings() const { return m_settings; }
  // One line for the operator: off, where it listens, or why it cannot.
  [[nodiscard]] const QString& StatusText() const { return m_status; }
  // Whether the feed is enabled but not listening.
  [[nodiscard]] bool Failed() const { return m_failed; }

  // Where the feed's lines for the event log go (none by default).
  void SetLog(std::function<void(const QString&)> log) { m_log = std::move(log); }
  void Log(const QString& line) const {
    if (m_log) m_log(line);
  }

 signals:
  // The hub's document, for every other reader (the venue broker attaches here).
  void documentChanged(const QByteArray& document);
  void statusChanged(const QString& status);
  // The operator saved new venue broker settings (and the password, once the
  // secret store has taken it): whoever runs the publisher reads them again.
  void brokerSettingsChanged();

 private:
  FeedHub m_hub;
  std::unique_ptr<FeedServer> m_server;
  LocalFeedSettings m_settings;
  QString m_status;
  bool m_failed = false;
  std::function<void(const QString&)> m_log;
};
