/*
 * Throttles publication. Update keeps the newest snapshot and marks it pending, and PublishPending
 * builds and emits at most one document per interval, either at once or when m_wait fires.
 */
#include "feed/feed_hub.h"

FeedHub::FeedHub(std::chrono::milliseconds minInterval, QObject* parent)
    : QObject(parent), m_minInterval(minInterval) {
  m_wait.setSingleShot(true);
  connect(&m_wait, &QTimer::timeout, this, &FeedHub::PublishPending);
}

FeedHub::~FeedHub() = default;

void FeedHub::Update(const FeedSnapshot& snapshot, Reason reason) {
  const bool changed = !m_latest || !(*m_latest == snapshot);
  const bool heartbeat = reason == Reason::Tick && snapshot.running;
  if (!changed && !heartbeat) return;
  if (changed) m_latest = snapshot;
  m_pending = true;
  if (m_wait.isActive()) return;
  // Before the first publication the whole interval counts as elapsed; with 200 ms and 50 ms since
  // the last, the timer waits 150 ms.
  const auto since = std::chrono::milliseconds(
      m_sincePublished.isValid() ? m_sincePublished.elapsed() : m_minInterval.count());
  if (since >= m_minInterval) {
    PublishPending();
  } else {
    m_wait.start(m_minInterval - since);
  }
}

void FeedHub::PublishPending() {
  if (!m_pending || !m_latest) return;
  m_pending = false;
  ++m_sequence;
  m_document = BuildStateDocument(*m_latest, m_sequence);
  m_sincePublished.start();
  emit documentChanged(m_document);
}
