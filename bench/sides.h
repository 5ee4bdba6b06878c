// The measured sides: each pair is the library's code and a baseline doing the same work, both
// run by the same loop, so the timed pairs (time_pairs.cpp), Google Benchmark (time) and the
// counting driver that scripts/bench runs under callgrind (instructions) measure exactly the
// same code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vsn::bench {

// Runs one side's operation `iterations` times. Each operation is one call through a pointer
// the compiler cannot see through, so both sides of a pair pay the same call.
using Loop = void (*)(std::int64_t iterations);

struct Side {
    const char* name;      // "PAIR/library", "PAIR/baseline", or "PAIR/N" for a series
    void (*prepare)(int);  // sets up the side's state before its first operation
    int argument;          // handed to prepare
    Loop loop;
};

// Adds a side to the table that main() registers with Google Benchmark, that --vsn-time times
// pair by pair and that --vsn-count=NAME selects; returns true, for use in a namespace-scope initialiser.
bool AddSide(const Side& side);

// The table, in the order the sides were added.
const Side* Sides(std::size_t* count);

// Times every pair "NAME/library" against its "NAME/baseline" in `rounds` rounds and prints one
// line a pair (time_pairs.cpp); returns the process's exit code.
int TimePairs(int rounds);

}  // namespace vsn::bench
