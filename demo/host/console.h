// The demo's terminal: records on the view's stream (standard output, or standard error when
// standard output carries the CSV or the raw records), the library's log lines and the demo's
// own notes on standard error, each written whole under one lock so that lines from the
// sensor's thread and the host's thread never mix. Every line is flushed at once, so the two
// streams keep their order when they go to the same terminal or file.
//
// In the live view the foot of the view is the status block (live_view.h), redrawn in place,
// with the receiver's prompt below it in --interactive. Every other line goes above the block:
// the block is erased, the line written, and the block, the prompt and what is being typed at it
// drawn again below it. The console edits the typed line itself, from keys read one by one
// (terminal.h, KeyInput), so that it can draw the line again wherever it goes.
//
// Every write and its flush are checked: the first failure on each stream is kept, with its
// reason, for the host to end the run on (Failure).
//
// Threads: Configure before the other members, which may then come from any thread. Log,
// Record, Note and Error allocate nothing of their own, so the library's sample path can print.
#pragma once

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "demo/view/write_failure.h"

namespace vsn::demo {

// The receiver's prompt in the live view.
inline constexpr const char* kPrompt = "> ";

class Console {
public:
    struct Layout {
        std::FILE* view = stdout;  // the records and the status block
        bool live = false;         // the status block at the foot of `view`
        bool prompt = false;       // the prompt below the block, with the line typed at it
        bool notesOnView = true;   // standard error shows on the terminal of `view`
    };

    void Configure(const Layout& layout);

    // A line of the library's log, as "log: <line>".
    void Log(const char* line);
    // A record line, on the view's stream.
    void Record(const char* line);
    // A line of the demo's own, on standard error.
    void Note(const std::string& line);
    void Note(const char* line);
    // "vexa-sensor-demo: <message>", on standard error.
    void Error(const std::string& message);

    // The live view's block, drawn in place of the one before (the first is drawn where the
    // cursor is). Lines longer than the terminal is wide are cut, so that none wraps.
    void ShowStatus(const std::vector<std::string>& lines);
    // The line typed at the prompt: a byte added (a character, or part of one in UTF-8) and
    // echoed, unless the line would no longer fit the terminal's width; the last character
    // taken back; the whole line dropped; and, for Enter, the line taken: written above the
    // block as "> <line>", the prompt left empty. Without the prompt they do nothing (TakeTyped
    // returns what was typed all the same).
    void TypeByte(char byte);
    void EraseTyped();
    void DropTyped();
    std::string TakeTyped();
    bool HasTyped();
    // The live view ends: the prompt goes, the block stays as last drawn, and what comes next
    // is written below it.
    void EndLive();

    // The first write to `stream`, standard output or standard error, that failed; none while
    // every write went.
    WriteFailure Failure(std::FILE* stream);

private:
    // One line above the block, on `stream`; with the lock held.
    void Above(std::FILE* stream, const char* prefix, const char* text);
    bool BlockShown(std::FILE* stream) const;
    // `text` written and flushed; with the lock held.
    void Put(std::FILE* stream, const std::string& text);
    // Keeps the failure of the write just made to `stream` unless `written`.
    void Checked(std::FILE* stream, bool written);

    std::mutex mutex_;
    Layout layout_;
    std::size_t blockLines_ = 0;  // lines of the block on the screen; 0 before the first
    std::string clearBlock_;      // erases the block, and the prompt, from the cursor's line
    std::string drawBlock_;       // the block, and the prompt, where the cursor is
    std::string typed_;           // the line typed at the prompt so far
    WriteFailure outFailure_;     // of standard output
    WriteFailure errFailure_;     // of standard error
};

}  // namespace vsn::demo
