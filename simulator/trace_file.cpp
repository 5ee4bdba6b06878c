#include "simulator/trace_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "text/escaped_text.h"
#include "vsn/platform.h"

namespace vsn::sim {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr char kNotRegular[] = "cannot read the file: not a regular file";

std::string SystemReason(int error, int otherwise) { return std::strerror(error != 0 ? error : otherwise); }

std::string TooLarge(const TraceLimits& limits) {
    return "larger than a trace may be (" + std::to_string(limits.bytes) + " bytes)";
}

#ifdef _WIN32
// The file opened for reading by its UTF-8 name (through its UTF-16 name, which is what the C
// run time's narrow functions would not take), when it is a file on a disk; null with `why` set
// otherwise.
File OpenRegularFile(const char* path, std::uint64_t& size, std::string& why) {
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (length <= 0) {
        why = "cannot open the file: " + SystemReason(ENOENT, ENOENT);
        return nullptr;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), length);
    // First a look with no access asked, which opens nothing that could block (a FIFO under
    // Wine would, opened for reading).
    const HANDLE look = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (look != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(look);
        CloseHandle(look);
        if (type != FILE_TYPE_DISK) {
            why = kNotRegular;
            return nullptr;
        }
    }
    errno = 0;
    File file(_wfopen(wide.c_str(), L"rb"));
    if (!file) {
        why = "cannot open the file: " + SystemReason(errno, ENOENT);
        return nullptr;
    }
    // Not a console, a pipe or a device: only a disk file has an end to read to.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file.get())));
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        why = kNotRegular;
        return nullptr;
    }
    size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    return file;
}
#else
// The file opened for reading, when it is a regular file; null with `why` set otherwise. Opened
// without waiting, so that a FIFO with no writer is refused at once rather than waited for.
File OpenRegularFile(const char* path, std::uint64_t& size, std::string& why) {
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0) close(fd);
        }
    } descriptor{open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (descriptor.fd < 0) {
        why = "cannot open the file: " + SystemReason(errno, ENOENT);
        return nullptr;
    }
    struct stat status {};
    if (fstat(descriptor.fd, &status) != 0) {
        why = "cannot read the file: " + SystemReason(errno, EIO);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        why = kNotRegular;
        return nullptr;
    }
    const int flags = fcntl(descriptor.fd, F_GETFL);
    if (flags != -1) fcntl(descriptor.fd, F_SETFL, flags & ~O_NONBLOCK);
    File file(fdopen(descriptor.fd, "rb"));
    if (!file) {
        why = "cannot read the file: " + SystemReason(errno, EIO);
        return nullptr;
    }
    descriptor.fd = -1;  // the FILE owns it now
    size = static_cast<std::uint64_t>(status.st_size);
    return file;
}
#endif

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t comma = line.find(',');
        fields.push_back(Trim(line.substr(0, comma)));
        if (comma == std::string_view::npos) return fields;
        line.remove_prefix(comma + 1);
    }
}

// A finite number spelled in full: an optional sign, digits, a point, an exponent.
bool Number(std::string_view field, double& number) {
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (field.empty()) return false;
    const char* end = field.data() + field.size();
    const auto [stop, failed] = std::from_chars(field.data(), end, number, std::chars_format::general);
    return failed == std::errc() && stop == end && std::isfinite(number);
}

// The rows of a trace, taken a line at a time.
class TraceParser {
public:
    TraceParser(Trace& trace, const TraceLimits& limits) : trace_(trace), limits_(limits) {}

    // The next line, without its line break; false with `what` set when it is at fault.
    bool Take(std::string_view text, std::string& what);
    // The end of the file; false with `what` set when it held no row.
    bool Finish(std::string& what);

    std::size_t lineNumber() const { return lineNumber_; }

private:
    Trace& trace_;
    const TraceLimits& limits_;
    std::size_t lineNumber_ = 0;
    std::size_t columns_ = 0;
    bool sawLine_ = false;
};

bool TraceParser::Take(std::string_view text, std::string& what) {
    if (lineNumber_++ == 0 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const std::string_view line = Trim(text);
    if (line.empty()) return true;
    const std::vector<std::string_view> fields = Fields(line);
    double numbers[4] = {};
    std::size_t parsed = 0;
    for (std::size_t index = 0; index < fields.size() && index < 4; ++index)
        if (Number(fields[index], numbers[index])) ++parsed;
    const bool firstLine = !sawLine_;
    sawLine_ = true;
    if (firstLine && parsed == 0) return true;  // the header

    if (fields.size() != 3 && fields.size() != 4) {
        what = std::to_string(fields.size()) + " fields; a row is x,y,z or time_ms,x,y,z (g, ms)";
        return false;
    }
    if (columns_ != 0 && fields.size() != columns_) {
        what = std::to_string(fields.size()) + " fields where the rows before have " + std::to_string(columns_);
        return false;
    }
    for (std::size_t index = 0; index < fields.size(); ++index) {
        if (Number(fields[index], numbers[index])) continue;
        what = "field " + std::to_string(index + 1);
        if (fields[index].empty()) {
            what += " is empty";
        } else {
            what += ", '" + text::Escaped(fields[index]) + "', is not a number";
        }
        return false;
    }
    if (trace_.rows.size() >= limits_.rows) {
        what = "more rows than a trace may have (" + std::to_string(limits_.rows) + ")";
        return false;
    }
    columns_ = fields.size();
    TraceRow row;
    const double* values = numbers;
    if (columns_ == 4) {
        row.timeMs = *values++;
        if (row.timeMs < 0.0) {
            what = "the time is below 0";
            return false;
        }
        if (!trace_.rows.empty() && row.timeMs < trace_.rows.back().timeMs) {
            what = "the time goes back from the row before";
            return false;
        }
    }
    row.g = {values[0], values[1], values[2]};
    trace_.rows.push_back(row);
    return true;
}

bool TraceParser::Finish(std::string& what) {
    if (trace_.rows.empty()) {
        ++lineNumber_;  // the line after the last
        what = "no rows";
        return false;
    }
    trace_.timed = columns_ == 4;
    return true;
}

// Reads `file` to its end through `parser`, a piece at a time; false with `what` set, and the
// line at fault in `line`, when the file or a line of it is at fault or past the limits.
bool ReadLines(std::FILE* file, const TraceLimits& limits, TraceParser& parser, std::size_t& line, std::string& what) {
    const auto longLine = [&] {
        line = parser.lineNumber() + 1;
        what = "longer than a line may be (" + std::to_string(limits.lineChars) + " characters)";
        return false;
    };
    char buffer[16384];
    std::string pending;  // the line read so far, up to its line break
    std::uint64_t total = 0;
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        total += got;
        if (total > limits.bytes) {
            line = 1;
            what = TooLarge(limits);
            return false;
        }
        std::string_view piece(buffer, got);
        while (!piece.empty()) {
            const std::size_t end = piece.find('\n');
            const std::string_view part = piece.substr(0, end);
            if (pending.size() + part.size() > limits.lineChars) return longLine();
            if (end == std::string_view::npos) {
                pending.append(part);
                break;
            }
            piece.remove_prefix(end + 1);
            const bool taken = pending.empty() ? parser.Take(part, what) : parser.Take(pending.append(part), what);
            pending.clear();
            if (!taken) {
                line = parser.lineNumber();
                return false;
            }
        }
        if (got < sizeof buffer) break;
    }
    if (std::ferror(file) != 0) {
        line = 1;
        what = "cannot read the file: " + SystemReason(errno, EIO);
        return false;
    }
    if (!pending.empty() && !parser.Take(pending, what)) {
        line = parser.lineNumber();
        return false;
    }
    return true;
}

}  // namespace

bool ReadTrace(const char* path, Trace& trace, std::string& problem, const TraceLimits& limits) {
    const std::string name = path != nullptr ? path : "";
    const auto fail = [&](std::size_t line, const std::string& what) {
        trace = Trace();
        problem = text::Escaped(name) + ":" + std::to_string(line) + ": " + what;
        return false;
    };
    trace = Trace();
    TraceParser parser(trace, limits);
    try {
        std::string what;
        std::uint64_t size = 0;
        const File file = OpenRegularFile(name.c_str(), size, what);
        if (!file) return fail(1, what);
        if (size > limits.bytes) return fail(1, TooLarge(limits));
        std::size_t line = 0;
        if (!ReadLines(file.get(), limits, parser, line, what)) return fail(line, what);
        if (!parser.Finish(what)) return fail(parser.lineNumber(), what);
        return true;
    } catch (const std::bad_alloc&) {
        // The rows go first, so that there is room for the line.
        const std::size_t rows = trace.rows.size();
        trace = Trace();
        return fail(std::max<std::size_t>(parser.lineNumber(), 1),
                    "out of memory after " + std::to_string(rows) + " rows");
    }
}

}  // namespace vsn::sim
