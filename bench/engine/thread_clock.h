// The benchmarks' clock: processor time of the calling thread. Time the thread spends waiting for
// a core held by other programs does not count, so figures taken on a busy machine stay close to
// those of an idle one (what they cannot remove is other programs' use of the caches).
#pragma once

#include <ctime>

namespace bench_clock {

inline double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double millisecondsSince(double startSeconds) { return (threadSeconds() - startSeconds) * 1000; }

}  // namespace bench_clock
