#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <optional>

#include "feed/state_document.h"

// Where the match leaves the operator's window for everyone who only reads it:
// the window hands a snapshot on every change and with every display tick, and
// the hub builds the document once per change and announces it. Subscribers
// (the local feed's clients, the venue broker) share that one document. At most
// one document per interval leaves; a change inside the interval waits for its
// end, and only the newest waiting snapshot is built.
class FeedHub : public QObject {
  Q_OBJECT

 public:
  // Five documents a second at most, the display tick's own rate.
  static constexpr std::chrono::milliseconds kMinInterval{200};

  enum class Reason {
    Change,  // something may have changed: published only when it did
    Tick,    // the display tick: published while the clock runs, as its heartbeat
  };

  explicit FeedHub(std::chrono::milliseconds minInterval = kMinInterval, QObject* parent = nullptr);
  ~FeedHub() override;
  Q_DISABLE_COPY_MOVE(FeedHub)

  // Cheap: a comparison, and a copy when something changed. Never waits.
  void Update(const FeedSnapshot& snapshot, Reason reason);

  // The document published last; empty before the first.
  [[nodiscard]] const QByteArray& Document() const { return m_document; }
  [[nodiscard]] uint64_t Sequence() const { return m_sequence; }

 signals:
  // The new document, once per publication, on the hub's thread.
  void documentChanged(const QByteArray& document);

 private:
  void PublishPending();

  const std::chrono::milliseconds m_minInterval;
  QTimer m_wait;  // runs while a snapshot waits for the interval's end
  QElapsedTimer m_sincePublished;
  std::optional<FeedSnapshot> m_latest;  // the newest snapshot handed in
  bool m_pending = false;
  uint64_t m_sequence = 0;
  QByteArray m_document;
};
