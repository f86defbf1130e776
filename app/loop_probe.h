#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>

// A probe of the GUI thread's event-loop latency for measurements: a precise
// timer every few milliseconds notes how late each of its own expiries comes,
// and the longest stall and the distribution of the delays are written to a
// file when the probe goes. Off unless the environment variable
// KELVO_LOOP_PROBE names that file; a normal run makes none of its wake-ups.
class LoopProbe : public QObject {
 public:
  static constexpr int kIntervalMs = 5;

  explicit LoopProbe(QString reportPath);
  ~LoopProbe() override;
  Q_DISABLE_COPY_MOVE(LoopProbe)

  // The probe the environment asks for, or none.
  static std::unique_ptr<LoopProbe> FromEnvironment();

  // Writes "samples", "longest_ms", "p99_ms", "p999_ms", "longest_at_s" (when
  // the longest stall ended, in seconds since the probe began) and
  // "longest_work_ms" lines to the file. The last is the most processor time
  // the GUI thread spent between two expiries: a stall much longer than it
  // was time the thread waited for a processor, not work of the program's.
  void WriteReport() const;

 private:
  void OnExpiry();

  // Delays in whole milliseconds; the last bucket takes every longer one.
  static constexpr int kBuckets = 1000;

  QString m_reportPath;
  QTimer m_timer;
  QElapsedTimer m_clock;
  qint64 m_lastNs = -1;
  qint64 m_longestNs = 0;
  qint64 m_longestAtNs = 0;
  qint64 m_lastCpuNs = 0;
  qint64 m_longestWorkNs = 0;
  uint64_t m_samples = 0;
  std::array<uint64_t, kBuckets> m_histogram{};
};
