#include "support/journal.h"

namespace vsn::testing {

void Journal::AddCall(std::string call) {
    std::lock_guard lock(mutex_);
    entries_.push_back({Kind::Call, std::move(call)});
}

void Journal::AddLine(const char* line) {
    std::lock_guard lock(mutex_);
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

}  // namespace vsn::testing
