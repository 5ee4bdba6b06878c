#include "demo/host/terminal.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#ifdef _WIN32
#include <conio.h>
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#endif

namespace vsn::demo {

namespace {

// The hand-off between the console's control handler and the run. Never destroyed: the system
// may call the handler while the process exits.
struct InterruptSlot {
    std::mutex mutex;
    std::condition_variable gone;
    std::function<void()> interrupt;  // empty: no run to end
};

InterruptSlot& Slot() {
    static InterruptSlot& slot = *new InterruptSlot;
    return slot;
}

#ifdef _WIN32
BOOL WINAPI OnConsoleControl(DWORD type) {
    ConsoleInterrupt::Event event = ConsoleInterrupt::Event::Interrupt;
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT: break;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: event = ConsoleInterrupt::Event::Close; break;
        default: return FALSE;
    }
    try {
        return ConsoleInterrupt::Deliver(event) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;  // the system's default: the process ends
    }
}
#endif

}  // namespace

void BufferStandardStreams() {
    // Static: the streams use them until the process ends.
    static char out[kStreamBuffer], err[kStreamBuffer];
    std::setvbuf(stdout, out, _IOFBF, sizeof out);
    std::setvbuf(stderr, err, _IOFBF, sizeof err);
}

ConsoleInterrupt::ConsoleInterrupt(std::function<void()> interrupt) {
    {
        std::lock_guard lock(Slot().mutex);
        Slot().interrupt = std::move(interrupt);
    }
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#endif
}

ConsoleInterrupt::~ConsoleInterrupt() {
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
#endif
    {
        std::lock_guard lock(Slot().mutex);
        Slot().interrupt = nullptr;
    }
    Slot().gone.notify_all();
}

bool ConsoleInterrupt::Deliver(Event event) {
    InterruptSlot& slot = Slot();
    std::unique_lock lock(slot.mutex);
    if (!slot.interrupt) return false;
    slot.interrupt();
    if (event == Event::Close) slot.gone.wait(lock, [&] { return !slot.interrupt; });
    return true;
}

#ifdef _WIN32

namespace {

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

HANDLE HandleOf(std::FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

}  // namespace

bool IsTerminal(std::FILE* stream) {
    DWORD mode = 0;
    return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

std::size_t TerminalColumns(std::FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(HandleOf(stream), &info) == 0) return 0;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? static_cast<std::size_t>(columns) : 0;
}

namespace {

// A screen buffer of the console's that is never shown, closed when it goes.
class HiddenScreen {
public:
    HiddenScreen()
        : handle_(CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr)) {}
    ~HiddenScreen() {
        if (valid()) CloseHandle(handle_);
    }
    HiddenScreen(const HiddenScreen&) = delete;
    HiddenScreen& operator=(const HiddenScreen&) = delete;

    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

std::optional<SHORT> CursorColumn(HANDLE screen) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(screen, &info) == 0) return std::nullopt;
    return info.dwCursorPosition.X;
}

// Whether the console acts on VT100 sequences, tried where nobody sees it: a console that keeps
// the mode's flag but shows the sequences as text (Wine's, on a Unix terminal) moves the cursor
// over a sequence that only sets the colours back.
bool ActsOnSequences() {
    const HiddenScreen screen;
    DWORD mode = 0;
    if (!screen.valid() || GetConsoleMode(screen.get(), &mode) == 0 ||
        SetConsoleMode(screen.get(), mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
        return false;
    }
    constexpr char kReset[] = "\x1b[0m";
    const std::optional<SHORT> before = CursorColumn(screen.get());
    DWORD written = 0;
    if (!before || WriteConsoleA(screen.get(), kReset, sizeof kReset - 1, &written, nullptr) == 0) return false;
    return CursorColumn(screen.get()) == before;
}

}  // namespace

VtConsole::VtConsole(std::FILE* stream) {
    const HANDLE console = HandleOf(stream);
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode) == 0) return;  // a pipe or a file: the bytes go as they are
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
        if (SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
            enabled_ = false;
            return;
        }
        console_ = console;
        mode_ = mode;
    }
    // The mode read back, and the sequences tried: a console may take the flag and ignore it.
    DWORD now = 0;
    if (GetConsoleMode(console, &now) == 0 || (now & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 || !ActsOnSequences()) {
        enabled_ = false;
        if (console_ != nullptr) SetConsoleMode(console_, mode_);
        console_ = nullptr;
        return;
    }
    const UINT codePage = GetConsoleOutputCP();
    if (codePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8) != 0) codePage_ = codePage;
}

VtConsole::~VtConsole() {
    if (console_ != nullptr) SetConsoleMode(console_, mode_);
    if (codePage_ != 0) SetConsoleOutputCP(codePage_);
}

// _getch reads a key without echo, whatever the console's mode, and leaves the mode as it was.
KeyInput::KeyInput() : active_(IsTerminal(stdin)) {}

KeyInput::~KeyInput() = default;

int ReadKey() {
    const int key = _getch();
    return key == EOF ? -1 : key;
}

#else

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

std::size_t TerminalColumns(std::FILE* stream) {
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

VtConsole::VtConsole(std::FILE*) {}

VtConsole::~VtConsole() = default;

namespace {

// The terminal's mode before KeyInput changed it, for the signal handler to put back.
termios g_savedMode;
std::atomic<bool> g_modeChanged{false};

void RestoreAndEnd(int signal) {
    if (g_modeChanged.exchange(false)) tcsetattr(STDIN_FILENO, TCSANOW, &g_savedMode);
    ::signal(signal, SIG_DFL);
    raise(signal);
}

}  // namespace

KeyInput::KeyInput() {
    if (isatty(STDIN_FILENO) != 1 || tcgetattr(STDIN_FILENO, &g_savedMode) != 0) return;
    termios keys = g_savedMode;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    for (const int signal : {SIGTERM, SIGHUP}) ::signal(signal, RestoreAndEnd);
    g_modeChanged = true;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &keys) != 0) {
        g_modeChanged = false;
        return;
    }
    active_ = true;
}

KeyInput::~KeyInput() {
    if (active_ && g_modeChanged.exchange(false)) tcsetattr(STDIN_FILENO, TCSANOW, &g_savedMode);
}

int ReadKey() {
    unsigned char byte = 0;
    for (;;) {
        const ssize_t count = read(STDIN_FILENO, &byte, 1);
        if (count == 1) return byte;
        if (count < 0 && errno == EINTR) continue;
        return -1;
    }
}

#endif

}  // namespace vsn::demo
