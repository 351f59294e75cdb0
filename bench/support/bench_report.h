#pragma once

#include <QString>
#include <functional>
#include <utility>
#include <vector>

// Timing of the benchmarks' figures and the one line per figure that scripts/bench
// gathers into its table. Each figure is the project's times beside a reference measured
// in the same run on the same data.
//
// Under valgrind (callgrind) every timed run is also counted on its own: instrumentation
// is switched on just around the work and the counts are dumped under the run's label, so
// `scripts/bench --instructions` reads instructions per figure instead of noisy times.
class BenchReport {
 public:
  // Wall-clock times of the runs, and the CPU time of each where it was measured (the
  // thread's own: on a loaded machine it moves far less than the wall clock).
  struct Samples {
    std::vector<double> values = {};
    std::vector<double> cpu = {};
    bool empty() const { return values.empty(); }
    double min() const;
    double median() const;
    double cpuMin() const;  // -1 when not measured
    void add(double wall, double cpuTime = -1) {
      values.push_back(wall);
      if (cpuTime >= 0) cpu.push_back(cpuTime);
    }
  };

  enum class Budget {
    none,
    below,       // the project's time under `limit`
    ratioBelow,  // the project's time within `limit` times the reference's
  };

  struct Figure {
    QString name = {};
    QString unit = QStringLiteral("ms");
    Samples project = {};
    QString reference = {};  // what the reference did, when there is one
    Samples ref = {};
    Budget budget = Budget::none;
    double limit = 0;
    QString note = {};  // counts that tell what was measured ("24,013 hits")
  };

  // One "@figure" line for the table, and a readable line.
  static void print(const Figure& figure);

  // Runs per figure: $CORVEL_BENCH_RUNS when set, else `fallback`; 1 under valgrind.
  static int runs(int fallback);
  static bool underValgrind();

  // Milliseconds of one run of `work`; `label` names the run's counts under callgrind.
  static double millis(const QString& label, const std::function<void()>& work);
  // The same with the thread's CPU milliseconds.
  static std::pair<double, double> timed(const QString& label, const std::function<void()>& work);
  // `runs` timed runs; `setup` runs before each, untimed.
  static Samples repeat(const QString& label, int runs, const std::function<void()>& work,
                        const std::function<void()>& setup = {});
  // The project's and the reference's work taking turns, so that both meet the same load
  // of the machine and the same state of the disk. `setup` runs before each project's run,
  // `referenceSetup` before each reference's run (untimed).
  static std::pair<Samples, Samples> alternate(const QString& label, int runs, const std::function<void()>& work,
                                               const std::function<void()>& reference,
                                               const std::function<void()>& setup = {},
                                               const std::function<void()>& referenceSetup = {});

  // Peak resident memory of this process so far, in MB.
  static double peakResidentMb();
  // Thread CPU time in milliseconds.
  static double cpuMillis();
};
