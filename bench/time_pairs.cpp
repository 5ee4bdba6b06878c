// --vsn-time: every pair's two sides timed against each other by the wall clock, in rounds. Each
// round times a block of operations of the library's side and one of the baseline's, one right
// after the other, the library's first in even rounds and the baseline's first in odd ones, so
// that what the rest of the machine does meanwhile falls on both sides alike. One line a pair:
//   time NAME LIBRARY BASELINE R
// the median over the rounds of each side's nanoseconds per operation, and the median of the
// rounds' quotients library/baseline (not the quotient of the two medians).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sides.h"

namespace vsn::bench {
namespace {

using Clock = std::chrono::steady_clock;

// A block lasts about this long on the slower side: long against the clock's own cost and its
// resolution (under Wine too), short against the moments the machine is busy elsewhere.
constexpr std::chrono::microseconds kBlock(4000);

struct Pair {
    std::string name;
    const Side* library;
    const Side* baseline;
};

// The pairs of the table: every "NAME/library" with a "NAME/baseline", in the table's order.
std::vector<Pair> Pairs() {
    std::size_t count = 0;
    const Side* sides = Sides(&count);
    std::vector<Pair> pairs;
    for (std::size_t l = 0; l < count; ++l) {
        const std::string name = sides[l].name;
        const std::size_t slash = name.rfind('/');
        if (slash == std::string::npos || name.compare(slash, std::string::npos, "/library") != 0) continue;
        const std::string baseline = name.substr(0, slash) + "/baseline";
        for (std::size_t b = 0; b < count; ++b)
            if (baseline == sides[b].name) pairs.push_back({name.substr(0, slash), &sides[l], &sides[b]});
    }
    return pairs;
}

// Nanoseconds per operation of one block of `operations`.
double Block(const Side* side, std::int64_t operations) {
    const auto start = Clock::now();
    side->loop(operations);
    const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
    return elapsed.count() / static_cast<double>(operations);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void TimePair(const Pair& pair, int rounds) {
    pair.library->prepare(pair.library->argument);
    pair.baseline->prepare(pair.baseline->argument);
    // Warm-up, then blocks as long as kBlock on the slower side.
    pair.library->loop(1000);
    pair.baseline->loop(1000);
    const double blockNs = std::chrono::duration<double, std::nano>(kBlock).count();
    std::int64_t operations = 64;
    while (operations < (std::int64_t{1} << 40) &&
           std::max(Block(pair.library, operations), Block(pair.baseline, operations)) *
                   static_cast<double>(operations) <
               blockNs)
        operations *= 2;

    std::vector<double> library, baseline, ratios;
    for (int round = 0; round < rounds; ++round) {
        double l = 0, b = 0;
        if (round % 2 == 0) {
            l = Block(pair.library, operations);
            b = Block(pair.baseline, operations);
        } else {
            b = Block(pair.baseline, operations);
            l = Block(pair.library, operations);
        }
        library.push_back(l);
        baseline.push_back(b);
        ratios.push_back(l / b);
    }
    std::printf("time %s %.1f %.1f %.3f\n", pair.name.c_str(), Median(library), Median(baseline), Median(ratios));
    std::fflush(stdout);
}

}  // namespace

int TimePairs(int rounds) {
    if (rounds < 1 || rounds > 1001) {
        std::fprintf(stderr, "vsn_bench: --vsn-time takes 1 to 1001 rounds, not %d\n", rounds);
        return 2;
    }
    for (const Pair& pair : Pairs()) TimePair(pair, rounds);
    return 0;
}

}  // namespace vsn::bench
