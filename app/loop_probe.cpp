/*
 * Measures event-loop stalls. The constructor starts a monotonic clock and a precise repeating
 * timer. Each OnExpiry files the gap beyond the interval into a millisecond histogram and tracks
 * the longest gap and the most thread CPU time between expiries. The destructor writes the report
 * from those counters. The first expiry only sets the baseline, so samples is one less than the
 * expiries.
 */
#include "app/loop_probe.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

qint64 ThreadCpuNs() {
  timespec now{};
  // This is processor time of the calling thread alone; OnExpiry runs on the timer's thread, so
  // the difference between two calls is that thread's own work.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return qint64{now.tv_sec} * 1000000000 + now.tv_nsec;
}

}  // namespace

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
  const qint64 cpu = ThreadCpuNs();
  if (m_lastNs >= 0) {
    m_longestWorkNs = std::max(m_longestWorkNs, cpu - m_lastCpuNs);
    // The delay past the interval is the time the loop was busy elsewhere.
    const qint64 late = std::max<qint64>(0, now - m_lastNs - qint64{kIntervalMs} * 1000000);
    if (late > m_longestNs) {
      m_longestNs = late;
      m_longestAtNs = now;
    }
    // A gap of 17.4 ms gives late 12.4 ms and bucket 12 (integer division). Any delay of 999 ms or
    // more lands in bucket 999.
    ++m_histogram[static_cast<std::size_t>(std::min<qint64>(late / 1000000, kBuckets - 1))];
    ++m_samples;
  }
  m_lastNs = now;
  m_lastCpuNs = cpu;
}

void LoopProbe::WriteReport() const {
  // The smallest whole millisecond that at least the given share of delays stay within.
  auto quantileMs = [this](double share) {
    // The wanted count is truncated: with 150 samples, 0.99 gives 148 (148.5 rounded down). If
    // bucket 3 is the first to reach it, the answer is 4 ms, the bucket's upper edge.
    const auto wanted = static_cast<uint64_t>(share * static_cast<double>(m_samples));
    uint64_t seen = 0;
    for (int ms = 0; ms < kBuckets; ++ms) {
      seen += m_histogram[static_cast<std::size_t>(ms)];
      if (seen >= wanted) return ms + 1;
    }
    return kBuckets;
  };
  QFile file(m_reportPath);
  // If the file cannot be opened, the report is lost without any notice.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  char text[300];
  const int length = std::snprintf(
      text, sizeof text,
      "samples %llu\nlongest_ms %.3f\np99_ms %d\np999_ms %d\nlongest_at_s %.1f\n"
      "longest_work_ms %.3f\n",
      static_cast<unsigned long long>(m_samples), static_cast<double>(m_longestNs) / 1e6,
      quantileMs(0.99), quantileMs(0.999), static_cast<double>(m_longestAtNs) / 1e9,
      static_cast<double>(m_longestWorkNs) / 1e6);
  file.write(text, length);
}
