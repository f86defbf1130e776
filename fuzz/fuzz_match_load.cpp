// Any file content loads into a stopped match whose bytes are the file's first
// 140 (zero behind a short file), and the clock and text code copes with
// whatever the record then holds.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_work_folder.h"
#include "match/clock_texts.h"
#include "match/match_clock.h"
#include "match/match_file.h"

namespace {

class FixedClock final : public ClockSource {
 public:
  LocalTime Now() const override {
    LocalTime now{};
    now.wYear = 2024;
    now.wMonth = 6;
    now.wDay = 10;
    now.wHour = 12;
    return now;
  }
};

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("TZ", "Europe/Prague", 1);
  EnterFuzzWorkFolder(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  WriteFuzzInput(kMatchStateFileName, data, size);
  static MatchState state;
  LoadMatchState(state);

  Check(state.runFlag == 0);
  const auto* image = reinterpret_cast<const uint8_t*>(&state);
  const std::size_t used = size < kMatchStateSize ? size : kMatchStateSize;
  for (std::size_t i = 4; i < kMatchStateSize; ++i) Check(image[i] == (i < used ? data[i] : 0));
  Check(TeamName(state.team1).size() <= kTeamNameSize);
  Check(TeamName(state.team2).size() <= kTeamNameSize);

  // The record as loaded, running: start and ticks must neither crash nor leave
  // a negative count.
  const FixedClock clock;
  StartCount start;
  DisplayTick(state, start, clock);
  Check(state.elapsedSeconds >= 0);
  const ClockTexts stopped = FormatClockTexts(state.elapsedSeconds, state.timeFormat);
  Check(stopped.small.size() >= 8);
  Check(stopped.large.has_value() == (static_cast<uint32_t>(state.timeFormat) <= 3));

  StartClock(state, start, clock);
  Check(state.runFlag == 1);
  DisplayTick(state, start, clock);
  Check(state.elapsedSeconds >= 0);
  (void)FormatClockTexts(state.elapsedSeconds, state.timeFormat);
  return 0;
}
