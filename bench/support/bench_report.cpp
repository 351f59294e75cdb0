/*
 * Takes the wall-clock and thread CPU times of benchmark runs and prints them, one figure at a
 * time. The measuring goes through timed(): millis() keeps its wall time, while repeat() and
 * alternate() call it in a loop and collect Samples, which print() reduces to minimum and median.
 * Under valgrind timed() also brackets the work with callgrind requests, and runs() cuts the count
 * to one.
 */
#include "support/bench_report.h"

#include <valgrind/callgrind.h>

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <ctime>

double BenchReport::Samples::min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }

// Sorts a copy, so the runs keep their order. Four runs of 4, 1, 3 and 2 ms sort to 1, 2, 3, 4
// with mid 2, giving (2 + 3) / 2 = 2.5.
double BenchReport::Samples::median() const {
  if (values.empty()) return 0;
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const size_t mid = sorted.size() / 2;
  return sorted.size() % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// Zero is a time a very short run can have, so -1 marks the missing measurement.
double BenchReport::Samples::cpuMin() const { return cpu.empty() ? -1 : *std::min_element(cpu.begin(), cpu.end()); }

void BenchReport::print(const Figure& f) {
  // Empty texts go out as "-" and a missing reference as -1, so the line has the same number of
  // fields for every figure.
  const char* kind = f.budget == Budget::below ? "below" : f.budget == Budget::ratioBelow ? "ratio" : "none";
  // Tabs separate the fields; a name never holds one.
  std::printf("@figure\t%s\t%s\t%.3f\t%.3f\t%.3f\t%s\t%.3f\t%.3f\t%.3f\t%s\t%g\t%s\n", qPrintable(f.name),
              qPrintable(f.unit), f.project.min(), f.project.median(), f.project.cpuMin(),
              qPrintable(f.reference.isEmpty() ? QStringLiteral("-") : f.reference), f.ref.empty() ? -1.0 : f.ref.min(),
              f.ref.empty() ? -1.0 : f.ref.median(), f.ref.empty() ? -1.0 : f.ref.cpuMin(), kind, f.limit,
              qPrintable(f.note.isEmpty() ? QStringLiteral("-") : f.note));
  std::printf("  %-52s min %10.3f  median %10.3f %s", qPrintable(f.name), f.project.min(), f.project.median(),
              qPrintable(f.unit));
  if (f.project.cpuMin() >= 0) std::printf(" (CPU min %.3f)", f.project.cpuMin());
  if (!f.ref.empty()) {
    std::printf("   | %s: min %10.3f  median %10.3f", qPrintable(f.reference), f.ref.min(), f.ref.median());
    if (f.ref.cpuMin() >= 0) std::printf(" (CPU min %.3f)", f.ref.cpuMin());
  }
  if (!f.note.isEmpty()) std::printf("   (%s)", qPrintable(f.note));
  std::printf("\n");
  // Output into a pipe is buffered in blocks; flushing hands over this figure even if a later one
  // crashes.
  std::fflush(stdout);
}

bool BenchReport::underValgrind() { return RUNNING_ON_VALGRIND; }

int BenchReport::runs(int fallback) {
  // Checked before the variable, which therefore cannot raise the count under valgrind.
  if (underValgrind()) return 1;
  bool ok = false;
  const int configured = qEnvironmentVariableIntValue("CORVEL_BENCH_RUNS", &ok);
  // Unset, unreadable, zero and negative values all end at the fallback.
  return ok && configured > 0 ? configured : fallback;
}

double BenchReport::millis(const QString& label, const std::function<void()>& work) { return timed(label, work).first; }

std::pair<double, double> BenchReport::timed(const QString& label, const std::function<void()>& work) {
  if (underValgrind()) {
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
    // This flips the collection state, so callgrind has to be started with collection off, and
    // `work` must not call timed() itself.
    CALLGRIND_TOGGLE_COLLECT;
  }
  const double cpu0 = cpuMillis();
  QElapsedTimer timer;
  timer.start();
  work();
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  // Both times are taken before the counts are dumped, which keeps the dump out of them.
  const double cpu = cpuMillis() - cpu0;
  if (underValgrind()) {
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(label.toUtf8().constData());
    CALLGRIND_STOP_INSTRUMENTATION;
  }
  return {ms, cpu};
}

BenchReport::Samples BenchReport::repeat(const QString& label, int count, const std::function<void()>& work,
                                         const std::function<void()>& setup) {
  Samples samples;
  for (int i = 0; i < count; ++i) {
    if (setup) setup();
    const auto [wall, cpu] = timed(label, work);
    samples.add(wall, cpu);
  }
  return samples;
}

std::pair<BenchReport::Samples, BenchReport::Samples> BenchReport::alternate(const QString& label, int count,
                                                                             const std::function<void()>& work,
                                                                             const std::function<void()>& reference,
                                                                             const std::function<void()>& setup,
                                                                             const std::function<void()>& referenceSetup) {
  Samples project, ref;
  for (int i = 0; i < count; ++i) {
    if (setup) setup();
    // The suffixes keep the two dumps of one figure apart.
    const auto [wall, cpu] = timed(label + QStringLiteral("/project"), work);
    project.add(wall, cpu);
    if (referenceSetup) referenceSetup();
    const auto [refWall, refCpu] = timed(label + QStringLiteral("/reference"), reference);
    ref.add(refWall, refCpu);
  }
  return {project, ref};
}

double BenchReport::peakResidentMb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  // A row such as "VmHWM: 20480 kB" gives 20480 / 1024 = 20 MB.
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  return -1;
}

double BenchReport::cpuMillis() {
  // Work handed to other threads is not in this clock.
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}
