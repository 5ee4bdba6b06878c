/*
 * Keeps a block redrawn at the foot of a terminal while other lines go above it. ShowStatus draws
 * the block and caches two strings, one that erases it and one that draws it afresh. Above puts
 * each log line, record or note between the two, and TakeTyped does the same for the entered line.
 * The public methods lock mutex_, which is not recursive, so the private helpers count on it being
 * held and must not lock it.
 */
#include "demo/host/console.h"

#include "demo/host/terminal.h"
#include "demo/view/live_view.h"

namespace vsn::demo {

namespace {

// Hides the cursor while the block is drawn, so that it does not flicker through it.
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
// The longest line the prompt takes.
constexpr std::size_t kMaxTyped = 200;

}  // namespace

void Console::Put(std::FILE* stream, const std::string& text) {
    // Kept in a variable so that the flush below runs even after a short write.
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    Checked(stream, std::fflush(stream) == 0 && written);
}

void Console::Checked(std::FILE* stream, bool written) {
    if (!written) KeepFirst(stream == stdout ? outFailure_ : errFailure_, LastWriteFailure());
}

WriteFailure Console::Failure(std::FILE* stream) {
    std::lock_guard lock(mutex_);
    return stream == stdout ? outFailure_ : stream == stderr ? errFailure_ : WriteFailure{};
}

void Console::Configure(const Layout& layout) {
    std::lock_guard lock(mutex_);
    layout_ = layout;
    // A prompt needs the live block, so the other methods can test layout_.prompt alone.
    if (!layout_.live) layout_.prompt = false;
    typed_.reserve(kMaxTyped);
}

bool Console::BlockShown(std::FILE* stream) const {
    // False until the first ShowStatus, and for standard error shown elsewhere: such lines are
    // written plainly, leaving the block untouched.
    return layout_.live && blockLines_ != 0 && (stream == layout_.view || layout_.notesOnView);
}

void Console::Above(std::FILE* stream, const char* prefix, const char* text) {
    const bool block = BlockShown(stream);
    if (block) Put(layout_.view, clearBlock_);
    const bool written =
        std::fputs(prefix, stream) >= 0 && std::fputs(text, stream) >= 0 && std::fputc('\n', stream) != EOF;
    Checked(stream, std::fflush(stream) == 0 && written);
    if (block) {
        Put(layout_.view, drawBlock_);
        // drawBlock_ ends with the bare prompt, because the typed text changes between two
        // ShowStatus calls.
        if (layout_.prompt) Put(layout_.view, typed_);
    }
}

void Console::Log(const char* line) {
    std::lock_guard lock(mutex_);
    Above(stderr, "log: ", line != nullptr ? line : "(null)");
}

void Console::Record(const char* line) {
    std::lock_guard lock(mutex_);
    Above(layout_.view, "", line);
}

void Console::Note(const std::string& line) { Note(line.c_str()); }

void Console::Note(const char* line) {
    std::lock_guard lock(mutex_);
    Above(stderr, "", line);
}

void Console::Error(const std::string& message) {
    std::lock_guard lock(mutex_);
    Above(stderr, "vexa-sensor-demo: ", message.c_str());
}

void Console::ShowStatus(const std::vector<std::string>& lines) {
    std::lock_guard lock(mutex_);
    if (!layout_.live) return;
    std::vector<std::string> shown = lines;
    // At 80 columns a line of 80 bytes is cut to 79; a width of 0 or 1 cuts nothing.
    if (const std::size_t columns = TerminalColumns(layout_.view); columns > 1) {
        for (std::string& line : shown)
            if (line.size() >= columns) line.resize(columns - 1);
    }
    const char* const prompt = layout_.prompt ? kPrompt : "";
    // From the line below the block, the prompt's, which is written again with what is typed.
    std::string update = kHideCursor + Redraw(blockLines_, shown);
    if (layout_.prompt) update += "\x1b[2K" + (prompt + typed_);
    update += kShowCursor;
    Put(layout_.view, update);
    // Set only now: Redraw above needed the height of the block still on the screen, while the
    // next erase needs this one.
    blockLines_ = shown.size();
    clearBlock_ = ClearBlock(blockLines_);
    drawBlock_ = kHideCursor + Redraw(0, shown) + prompt + kShowCursor;
}

void Console::TypeByte(char byte) {
    std::lock_guard lock(mutex_);
    const std::size_t columns = TerminalColumns(layout_.view);
    // A continuation byte goes with the character it continues, and only with it.
    if ((static_cast<unsigned char>(byte) & 0xC0) == 0x80) {
        // Continuation bytes skip the limits below, so a character whose first byte was accepted
        // is not cut short.
        if (typed_.empty() || static_cast<unsigned char>(typed_.back()) < 0x80) return;
    } else if (typed_.size() >= kMaxTyped || (columns != 0 && typed_.size() + 3 >= columns)) {
        // At 80 columns the line stops at 77 bytes: with the prompt's two that makes 79, leaving
        // the last column free.
        return;
    }
    typed_ += byte;
    if (layout_.prompt) {
        const bool written = std::fputc(byte, layout_.view) != EOF;
        Checked(layout_.view, std::fflush(layout_.view) == 0 && written);
    }
}

void Console::EraseTyped() {
    std::lock_guard lock(mutex_);
    if (typed_.empty()) return;
    // The character's continuation bytes, then its first.
    while (typed_.size() > 1 && (static_cast<unsigned char>(typed_.back()) & 0xC0) == 0x80) typed_.pop_back();
    // For "é", bytes C3 A9, the loop takes A9 and stops at C3, which goes here; its size test
    // leaves a byte for this call.
    typed_.pop_back();
    if (layout_.prompt) Put(layout_.view, "\b \b");
}

void Console::DropTyped() {
    std::lock_guard lock(mutex_);
    typed_.clear();
    if (layout_.prompt) Put(layout_.view, std::string("\r\x1b[2K") + kPrompt);
}

std::string Console::TakeTyped() {
    std::lock_guard lock(mutex_);
    std::string line = typed_;
    typed_.clear();
    if (BlockShown(layout_.view) && layout_.prompt) {
        // The entered line stays on the screen above the block, and drawBlock_ brings back an
        // empty prompt.
        Put(layout_.view, clearBlock_ + kPrompt + line + "\n" + drawBlock_);
    }
    return line;
}

bool Console::HasTyped() {
    std::lock_guard lock(mutex_);
    return !typed_.empty();
}

void Console::EndLive() {
    std::lock_guard lock(mutex_);
    if (layout_.live && layout_.prompt && blockLines_ != 0) Put(layout_.view, "\r\x1b[2K");
    // From here ShowStatus returns at once and Above writes plainly, so the last status must be
    // shown before this call.
    layout_.live = false;
    layout_.prompt = false;
}

}  // namespace vsn::demo
