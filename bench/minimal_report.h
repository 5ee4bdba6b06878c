// The data report that both sides of the sample pair read: the cheapest report that answers the
// three acceleration keys, so that what it costs (the same on both sides) dilutes the comparison
// as little as possible. Defined in a file of its own, so that neither side's calls into it can
// be resolved or inlined when compiled, as a platform report's cannot.
#pragma once

#include <cstddef>

#include "vsn/platform.h"

namespace vsn::bench {

// x 0.25 g, y -0.5 g, z 1.0 g; lives as long as the process and counts no references.
ISensorDataReport* TheMinimalReport();

// The same, one for each thread of the thread figure (sample_threads.cpp), each on cache lines
// of its own, so that the threads share nothing through their reports; `thread` below
// kThreadReports.
inline constexpr std::size_t kThreadReports = 8;
ISensorDataReport* TheThreadReport(std::size_t thread);

}  // namespace vsn::bench
