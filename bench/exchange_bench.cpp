// The data-exchange engine's transfers over 100 bound edits: variables shown in
// the controls (Exchange to controls) and taken back with validation (Exchange
// from controls). The time per binding is the iteration time divided by 100;
// the "bindings" counter gives bindings per second.

#include <benchmark/benchmark.h>
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ddx/my_dialog.h"

namespace {

constexpr int kBindings = 100;
constexpr int kFirstId = 1000;

// 100 edits in a column of four kinds: names, numbers with a range, reals and
// dates, as a large form would bind them.
const DialogTemplate& BenchTemplate() {
  // The list is static because the template below is static and is built from it, so the controls
  // stay alive for every later call; control i sits 14 units below control i-1, starting at 5, so
  // control 99 sits at 1391.
  static const std::vector<ControlTemplate> controls = [] {
    std::vector<ControlTemplate> list;
    for (int i = 0; i < kBindings; ++i)
      list.push_back({ControlKind::Edit, kFirstId + i, "", 5, 5 + 14 * i, 80, 12,
                      ControlStyle::kTabStop | ControlStyle::kBorder});
    return list;
  }();
  static const DialogTemplate dialogTemplate{9100, "Bench", "MS Shell Dlg",        8,
                                             100,  1420,    DialogStyle::kSysMenu, controls};
  return dialogTemplate;
}

// Every array has kBindings entries, but only one in four of each is bound (names[0], numbers[1],
// reals[2], dates[3], names[4], ...); Vary still writes all of them.
struct Variables {
  char names[kBindings][32] = {};
  int32_t numbers[kBindings] = {};
  double reals[kBindings] = {};
  DDX_Date dates[kBindings] = {};
};

class BenchDialog : public MyCDialog {
 public:
  // Only a reference is kept, so the Variables must outlive the dialog; both benchmarks declare
  // them first for that reason.
  explicit BenchDialog(Variables& vars) : MyCDialog(BenchTemplate()), m_vars(vars) {}

 protected:
  bool OnInitDialog() override {
    MyCDialog::OnInitDialog();
    for (int i = 0; i < kBindings; ++i) {
      const int id = kFirstId + i;
      // i % 4 picks the kind. For example, i = 5 binds numbers[5] to control 1005 with the range 0
      // to 999999.
      switch (i % 4) {
        case 0:
          BindEditText(id, m_vars.names[i], 32);
          break;
        case 1:
          BindEditNumber(id, &m_vars.numbers[i], 0, 999999, 0);
          break;
        case 2:
          BindEditReal(id, &m_vars.reals[i], nullptr, 0, 1e9, 0);
          break;
        default:
          BindEditDate(id, &m_vars.dates[i]);
          break;
      }
    }
    return true;
  }

 private:
  Variables& m_vars;
};

// Changes every variable, so that each Exchange really rewrites each control.
void Vary(Variables& vars, int round) {
  for (int i = 0; i < kBindings; ++i) {
    std::snprintf(vars.names[i], sizeof vars.names[i], "Team %d/%d", i, round);
    // The modulo keeps every number inside the bound range 0 to 999999. For example, i = 99 in
    // round 1 gives 3664.
    vars.numbers[i] = (i * 37 + round) % 999999;
    vars.reals[i] = 1234.5 + i + round * 0.25;
    // The day stays in 1 to 28 and the month in 1 to 12, so every date is valid in any month. For
    // example, i = 3 in round 1 gives 5/5/1991.
    vars.dates[i] = DDX_Date{static_cast<uint8_t>(1 + (i + round) % 28),
                             static_cast<uint8_t>(1 + (i + round) % 12),
                             static_cast<uint16_t>(1990 + (round % 100))};
  }
}

void BM_ExchangeToControls(benchmark::State& state) {
  Variables vars;
  BenchDialog dialog(vars);
  dialog.Create();
  int round = 0;
  for (auto _ : state) {
    // Vary runs with the clock paused, so only the transfer is timed.
    state.PauseTiming();
    Vary(vars, ++round);
    state.ResumeTiming();
    dialog.Exchange(DdxSave::kToControls, 0);
  }
  state.counters["bindings"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBindings, benchmark::Counter::kIsRate);
  // The inverted rate is seconds per binding, shown with thousand-based prefixes. For example, 100
  // iterations in 0.02 s make 10000 bindings, which is 2e-6 s each.
  state.counters["us_per_binding"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBindings,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_ExchangeToControls)->Unit(benchmark::kMicrosecond);

void BM_ExchangeFromControls(benchmark::State& state) {
  Variables vars;
  BenchDialog dialog(vars);
  dialog.Create();
  // The controls are filled once from varied values, so every timed pass reads the same text.
  Vary(vars, 1);
  dialog.Exchange(DdxSave::kToControls, 0);
  for (auto _ : state) dialog.Exchange(DdxSave::kFromControls, 0);
  state.counters["bindings"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBindings, benchmark::Counter::kIsRate);
  state.counters["us_per_binding"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBindings,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_ExchangeFromControls)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // This must be set before QApplication is built, so that no display is needed.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
