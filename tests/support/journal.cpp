/*
 * Appends and reads share one mutex, so entries keep the order in which threads obtained it. The
 * filtered and prefixed views are built from a copy taken by Entries(), so the lock is not held
 * while they are assembled.
 */
#include "support/journal.h"

#include <cctype>

namespace vsn::testing {

void Journal::AddCall(std::string call) {
    std::lock_guard lock(mutex_);
    entries_.push_back({Kind::Call, std::move(call)});
}

void Journal::AddLine(const char* line) {
    std::lock_guard lock(mutex_);
    // The text is copied into the entry, so the caller may reuse its buffer; it must not be null.
    entries_.push_back({Kind::Line, line});
}

void Journal::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::vector<Journal::Entry> Journal::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> Journal::Of(Kind kind) const {
    std::vector<std::string> out;
    for (const Entry& entry : Entries())
        if (entry.kind == kind) out.push_back(entry.text);
    return out;
}

std::vector<std::string> Journal::Calls() const { return Of(Kind::Call); }
std::vector<std::string> Journal::Lines() const { return Of(Kind::Line); }

std::vector<std::string> Journal::Transcript() const {
    std::vector<std::string> out;
    for (const Entry& entry : Entries()) out.push_back(entry.kind == Kind::Line ? "log: " + entry.text : entry.text);
    return out;
}

Journal& TheJournal() {
    static Journal journal;
    return journal;
}

void JournalLogCallback(const char* line) { TheJournal().AddLine(line); }

std::vector<std::string> MaskPointers(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        std::size_t run = 0;
        // The index runs one past the end, where a 0 stands in as a non-digit and closes a run
        // that reaches the end.
        for (std::size_t i = 0; i <= line.size(); ++i) {
            const unsigned char c = i < line.size() ? static_cast<unsigned char>(line[i]) : 0;
            if (std::isdigit(c) || (c >= 'A' && c <= 'F')) {
                ++run;
                continue;
            }
            if (run == 16) {
                line.replace(i - 16, 16, "<p>");
                // Resumes at the character that ended the run: one starting at 3 ends at i = 19,
                // and i becomes 6, just after "<p>".
                i = i - 16 + 3;
            }
            run = 0;
        }
    }
    return lines;
}

}  // namespace vsn::testing
