#pragma once
// CPU time of the calling thread. The machine the benchmarks run on is
// shared and often loaded: elapsed time then also counts the other
// programs, CPU time only this one's work.

#include <ctime>

inline double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
