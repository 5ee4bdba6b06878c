// The trace reader when memory runs out while it reads: one line saying where and after how many
// rows, never an exception or silence, and nothing held.
//
// This binary replaces the global allocation functions (support/allocation_hooks.h), so that a
// test can refuse every large allocation, as a process near its limit does, while the small ones
// (the line itself) succeed.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "simulator/trace_file.h"
#include "support/allocation_hooks.h"
#include "support/temporary_file.h"

namespace vsn::sim {
namespace {

TEST(TraceMemory, RunningOutWhileReadingIsOneLineNamingTheLineAndTheRowsSoFar) {
    constexpr std::size_t kRows = 40000;  // about 1.3 MB of rows
    std::string text;
    for (std::size_t row = 0; row < kRows; ++row) text += "0.5,0,-1\n";
    const vsn::testing::TemporaryFile file(text);
    Trace trace;
    std::string problem;

    vsn::testing::FailNewLargerThan(256 * 1024);
    const bool read = ReadTrace(file.path().c_str(), trace, problem);
    vsn::testing::StopFailingNew();

    EXPECT_FALSE(read);
    EXPECT_TRUE(trace.rows.empty());
    // "PATH:LINE: out of memory after ROWS rows": the line is that of the row that found no room.
    const std::string prefix = file.path() + ":";
    const std::string middle = ": out of memory after ";
    ASSERT_EQ(problem.rfind(prefix, 0), 0u) << problem;
    const std::size_t at = problem.find(middle);
    ASSERT_NE(at, std::string::npos) << problem;
    const std::size_t line = std::stoul(problem.substr(prefix.size(), at - prefix.size()));
    const std::size_t rows = std::stoul(problem.substr(at + middle.size()));
    EXPECT_EQ(problem.substr(problem.size() - 5), " rows") << problem;
    EXPECT_GT(rows, 0u);
    EXPECT_LT(rows, kRows);
    EXPECT_EQ(line, rows + 1) << problem;

    // With the memory back, the same file is read whole.
    ASSERT_TRUE(ReadTrace(file.path().c_str(), trace, problem)) << problem;
    EXPECT_EQ(trace.rows.size(), kRows);
}

}  // namespace
}  // namespace vsn::sim
