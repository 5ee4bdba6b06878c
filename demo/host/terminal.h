// What the demo asks of the terminal it runs in: whether a stream is one, how wide it is, and,
// on Windows, a console that takes the VT100 sequences of the live view.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>

namespace vsn::demo {

// True when `stream` is a terminal (on Windows, a console).
bool IsTerminal(std::FILE* stream);

// The terminal's width in columns; 0 when `stream` is not a terminal or does not say.
std::size_t TerminalColumns(std::FILE* stream);

// Standard output and standard error fully buffered, for writers that flush each line or
// redraw themselves (Console): a line goes in one write, not one per character (Windows' C
// library writes an unbuffered stream byte by byte, and asks the console's mode for each write).
// Before anything is written to either.
void BufferStandardStreams();
inline constexpr std::size_t kStreamBuffer = 4096;  // what the C libraries give a file

// For its lifetime, the console of `stream` reads VT100 sequences and UTF-8: on Windows
// ENABLE_VIRTUAL_TERMINAL_PROCESSING in the console's mode and the UTF-8 output code page, both
// put back as they were when it goes; both left as they are where the console would not act on
// the sequences. Elsewhere, and for a stream that is not a console, there is nothing to switch on.
class VtConsole {
public:
    explicit VtConsole(std::FILE* stream);
    ~VtConsole();
    VtConsole(const VtConsole&) = delete;
    VtConsole& operator=(const VtConsole&) = delete;

    // False when the console would not take the sequences (a Windows console before Windows 10),
    // or takes the mode but shows them as text (Wine's console on a Unix terminal).
    bool enabled() const { return enabled_; }

private:
    bool enabled_ = true;
#ifdef _WIN32
    void* console_ = nullptr;  // the HANDLE whose mode was changed, or null
    unsigned long mode_ = 0;   // its mode before
    unsigned codePage_ = 0;    // the output code page before; 0: unchanged
#endif
};

// Standard input as keys, one byte at a time, without the terminal's echo or its line editing,
// for a prompt that edits its own line: on Linux the terminal's canonical mode, echo and signal
// keys are off for the object's lifetime (Ctrl-C comes as a key), and put back when it goes or a
// signal (SIGTERM, SIGHUP) ends the process; on Windows _getch reads keys so already.
class KeyInput {
public:
    KeyInput();
    ~KeyInput();
    KeyInput(const KeyInput&) = delete;
    KeyInput& operator=(const KeyInput&) = delete;

    // False when standard input is not a terminal, or its mode could not be changed.
    bool active() const { return active_; }

private:
    bool active_ = false;
};

// For its lifetime, on Windows, Ctrl-C, Ctrl-Break and the closing of the console (or the user's
// logoff, the system's shutdown) call `interrupt` in place of ending the process at once, so that
// the run can end as `quit` ends it: the summary, every file completed, the console's modes put
// back. The system calls its handler on a thread of its own, where `interrupt` runs: it only hands
// the request over. For Ctrl-C and Ctrl-Break the handler returns at once, and the process goes
// on. For a close the system ends the process when the handler returns (and a few seconds
// after the event in any case), so the handler holds it until this object goes at the end of
// the run. Elsewhere no handler is installed: SIGINT keeps its default action, and at the live
// view's prompt Ctrl-C comes as a key (KeyInput). One object at a time.
class ConsoleInterrupt {
public:
    enum class Event { Interrupt, Close };

    explicit ConsoleInterrupt(std::function<void()> interrupt);
    ~ConsoleInterrupt();
    ConsoleInterrupt(const ConsoleInterrupt&) = delete;
    ConsoleInterrupt& operator=(const ConsoleInterrupt&) = delete;

    // What the console's control handler does, on the calling thread: calls the interrupt of the
    // object in place, and for a close waits until that object has gone. False, with nothing
    // called, when there is none: the system's default action then ends the process.
    static bool Deliver(Event event);
};

// The next byte from the keys of a KeyInput: -1 at the end of input or on an error. On Windows a
// function or arrow key comes as 0 or 0xE0 and one more byte.
int ReadKey();

}  // namespace vsn::demo
