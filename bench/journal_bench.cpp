// The journal's two figures: how long a change takes to be on disk (submitted
// -> renamed into place and the folder flushed) on the real disk, and how long
// the submitting thread (the GUI thread in the program) is held up when every
// flush takes 200 ms. Percentiles are reported as counters, in milliseconds
// and microseconds.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "journal/journal_writer.h"
#include "match/match_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// A fresh folder on the disk TMPDIR names (/tmp by default), removed afterwards.
class BenchFolder {
 public:
  BenchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    m_path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelvo-bench-XXXXXX";
    if (mkdtemp(m_path.data()) == nullptr) m_path.clear();
  }
  ~BenchFolder() {
    if (!m_path.empty()) {
      nftw(
          m_path.c_str(),
          [](const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); },
          16, FTW_DEPTH | FTW_PHYS);
    }
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto index =
      static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[index];
}

void ReportPercentiles(benchmark::State& state, const std::vector<double>& samples,
                       const char* unit) {
  state.counters[std::string("p50_") + unit] = Percentile(samples, 0.50);
  state.counters[std::string("p99_") + unit] = Percentile(samples, 0.99);
  state.counters[std::string("max_") + unit] = Percentile(samples, 1.0);
}

// One change at a time, each waited for: the latency of a single write.
void BM_JournalWriteLatency(benchmark::State& state) {
  BenchFolder folder;
  if (folder.Path().empty()) return state.SkipWithError("no temporary folder");
  JournalWriter writer(folder.Path());
  MatchState match{};
  SetTeamName(match.team1, "Home");
  std::vector<double> millis;
  for (auto _ : state) {
    ++match.score1;
    const auto start = Clock::now();
    writer.Submit(match, 0);
    if (!writer.Flush()) {
      state.SkipWithError("journal write failed");
      return;
    }
    const std::chrono::duration<double> took = Clock::now() - start;
    state.SetIterationTime(took.count());
    millis.push_back(took.count() * 1e3);
  }
  ReportPercentiles(state, millis, "ms");
}
BENCHMARK(BM_JournalWriteLatency)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

// Fifty changes as fast as they come (a pasted name, a held key): how many
// writes they become and how long until the last is on disk.
void BM_JournalBurstOfFifty(benchmark::State& state) {
  BenchFolder folder;
  if (folder.Path().empty()) return state.SkipWithError("no temporary folder");
  JournalWriter writer(folder.Path());
  MatchState match{};
  std::vector<double> millis;
  uint64_t writes = 0;
  for (auto _ : state) {
    const uint64_t before = writer.WriteCount();
    for (int i = 0; i < 50; ++i) {
      ++match.score2;
      writer.Submit(match, 0);
    }
    const auto lastSubmit = Clock::now();
    if (!writer.Flush()) {
      state.SkipWithError("journal write failed");
      return;
    }
    const std::chrono::duration<double> took = Clock::now() - lastSubmit;
    state.SetIterationTime(took.count());
    millis.push_back(took.count() * 1e3);
    writes += writer.WriteCount() - before;
  }
  ReportPercentiles(state, millis, "ms");
  state.counters["writes_per_burst"] =
      static_cast<double>(writes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_JournalBurstOfFifty)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

// The submitting thread while the disk is slow: every flush (file and folder)
// takes 200 ms, and a change comes every millisecond. Measured is Submit alone,
// the whole of the journal's cost to the GUI thread.
void BM_SubmitWithSlowFsync(benchmark::State& state) {
  BenchFolder folder;
  if (folder.Path().empty()) return state.SkipWithError("no temporary folder");
  JournalWriterOptions options;
  options.sync = [](int fd) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return fsync(fd);
  };
  JournalWriter writer(folder.Path(), options);
  MatchState match{};
  std::vector<double> micros;
  for (auto _ : state) {
    ++match.score1;
    const auto start = Clock::now();
    writer.Submit(match, 0);
    const std::chrono::duration<double> took = Clock::now() - start;
    state.SetIterationTime(took.count());
    micros.push_back(took.count() * 1e6);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ReportPercentiles(state, micros, "us");
  state.counters["writes"] = static_cast<double>(writer.WriteCount());
  if (!writer.Flush()) state.SkipWithError("journal write failed");
}
BENCHMARK(BM_SubmitWithSlowFsync)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
