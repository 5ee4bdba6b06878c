// The demo's terminal: decoded records on standard output, the library's log lines and the
// demo's own notes on standard error, each written whole under one lock so that lines from the
// sensor's thread and the host's thread never mix. Every line is flushed at once, so the two
// streams keep their order when they go to the same terminal or file.
#pragma once

#include <mutex>
#include <string>

namespace vsn::demo {

class Console {
public:
    // A line of the library's log, as "log: <line>".
    void Log(const char* line);
    // A record line, on standard output.
    void Record(const std::string& line);
    // A line of the demo's own, on standard error.
    void Note(const std::string& line);
    // "vexa-sensor-demo: <message>", on standard error.
    void Error(const std::string& message);

private:
    std::mutex mutex_;
};

}  // namespace vsn::demo
