// One ordered record of everything a test run did: the calls the fake sensor service received
// and the log lines the library wrote, interleaved as they happened, from any thread.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace vsn::testing {

class Journal {
public:
    enum class Kind { Call, Line };
    struct Entry {
        Kind kind;
        std::string text;
    };

    void AddCall(std::string call);
    void AddLine(const char* line);
    void Clear();

    std::vector<Entry> Entries() const;
    std::vector<std::string> Calls() const;
    std::vector<std::string> Lines() const;
    // Everything, lines prefixed "log: ", for readable failure messages.
    std::vector<std::string> Transcript() const;

private:
    std::vector<std::string> Of(Kind kind) const;

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

Journal& TheJournal();

// A LogCallback that appends each line to TheJournal().
void JournalLogCallback(const char* line);

// Each run of exactly 16 upper-case hexadecimal digits (a "%p") becomes "<p>".
std::vector<std::string> MaskPointers(std::vector<std::string> lines);

}  // namespace vsn::testing
