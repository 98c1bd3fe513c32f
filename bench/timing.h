#pragma once
// What the benchmarks that run operations in turns share: the CPU time of the
// calling thread, and the median of a set of times.

#include <time.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vesket::bench {

// CPU time of this thread, in seconds.
inline double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> v) {
  if (v.empty())
    return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

} // namespace vesket::bench
