#include "app/loop_probe.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

LoopProbe::LoopProbe(QString reportPath) : m_reportPath(std::move(reportPath)) {
  m_timer.setTimerType(Qt::PreciseTimer);
  connect(&m_timer, &QTimer::timeout, this, &LoopProbe::OnExpiry);
  m_clock.start();
  m_timer.start(kIntervalMs);
}

LoopProbe::~LoopProbe() { WriteReport(); }

std::unique_ptr<LoopProbe> LoopProbe::FromEnvironment() {
  const char* path = std::getenv("KELVO_LOOP_PROBE");
  if (path == nullptr || *path == '\0') return nullptr;
  return std::make_unique<LoopProbe>(QString::fromLocal8Bit(path));
}

void LoopProbe::OnExpiry() {
  const qint64 now = m_clock.nsecsElapsed();
  if (m_lastNs >= 0) {
    // The delay past the interval is the time the loop was busy elsewhere.
    const qint64 late = std::max<qint64>(0, now - m_lastNs - qint64{kIntervalMs} * 1000000);
    m_longestNs = std::max(m_longestNs, late);
    ++m_histogram[static_cast<std::size_t>(std::min<qint64>(late / 1000000, kBuckets - 1))];
    ++m_samples;
  }
  m_lastNs = now;
}

void LoopProbe::WriteReport() const {
  // The smallest whole millisecond that at least the given share of delays stay within.
  auto quantileMs = [this](double share) {
    const auto wanted = static_cast<uint64_t>(share * static_cast<double>(m_samples));
    uint64_t seen = 0;
    for (int ms = 0; ms < kBuckets; ++ms) {
      seen += m_histogram[static_cast<std::size_t>(ms)];
      if (seen >= wanted) return ms + 1;
    }
    return kBuckets;
  };
  QFile file(m_reportPath);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  char text[200];
  const int length =
      std::snprintf(text, sizeof text, "samples %llu\nlongest_ms %.3f\np99_ms %d\np999_ms %d\n",
                    static_cast<unsigned long long>(m_samples),
                    static_cast<double>(m_longestNs) / 1e6, quantileMs(0.99), quantileMs(0.999));
  file.write(text, length);
}
