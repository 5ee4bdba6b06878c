/*
 * Writes each line and flushes it under one mutex, so a line is complete before another thread's
 * begins on either stream.
 */
#include "demo/console.h"

#include <cstdio>

namespace vsn::demo {

void Console::Log(const char* line) {
    std::lock_guard lock(mutex_);
    std::fprintf(stderr, "log: %s\n", line != nullptr ? line : "(null)");
    std::fflush(stderr);
}

void Console::Record(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

void Console::Note(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// Takes no lock here: Note locks the mutex, which is not recursive.
void Console::Error(const std::string& message) { Note("vexa-sensor-demo: " + message); }

}  // namespace vsn::demo
