/*
 * Loads a whole CSV trace into memory, then walks it line by line with string views into that one
 * buffer. ReadTrace drives the rest: it opens and reads the file, splits each line into trimmed
 * fields, converts them and checks the row against those before it. The first fault ends the read
 * with a message naming the path and line.
 */
#include "simulator/trace_file.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "vsn/platform.h"

namespace vsn::sim {

namespace {

struct FileCloser {
    // unique_ptr does not call its deleter on a null pointer, so a failed open never reaches
    // fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The file opened for reading by its UTF-8 name: on Windows through its UTF-16 name, which is
// what the C run time's narrow functions would not take.
File OpenFile(const char* path) {
#ifdef _WIN32
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (length <= 0) {
        // MultiByteToWideChar does not set errno, yet ReadTrace builds its message from it, so a
        // name that is not valid UTF-8 is reported as a missing file.
        errno = ENOENT;
        return nullptr;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), length);
    return File(_wfopen(wide.c_str(), L"rb"));
#else
    return File(std::fopen(path, "rb"));
#endif
}

bool ReadAll(std::FILE* file, std::string& text) {
    char buffer[4096];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        text.append(buffer, got);
        // A short count means end of file or an error, and ferror tells them apart. A file of
        // exactly 4096 bytes takes a second read, which returns 0.
        if (got < sizeof buffer) return std::ferror(file) == 0;
    }
}

std::string_view Trim(std::string_view text) {
    // Lines are split at '\n', so the '\r' of a CRLF ending is still attached and is dropped here
    // as a blank.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Empty fields are kept so that they can be reported: "1,,3" gives three fields, the middle one
// empty. The views point into the caller's text and must not outlive it.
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
    // std::from_chars accepts a leading minus but not a plus.
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (field.empty()) return false;
    const char* end = field.data() + field.size();
    const auto [stop, failed] = std::from_chars(field.data(), end, number, std::chars_format::general);
    // Requiring the parse to reach the end rejects "1.5g", and isfinite rejects "inf" and "nan",
    // which from_chars accepts.
    return failed == std::errc() && stop == end && std::isfinite(number);
}

}  // namespace

bool ReadTrace(const char* path, Trace& trace, std::string& problem) {
    const std::string name = path != nullptr ? path : "";
    const auto fail = [&](std::size_t line, const std::string& what) {
        problem = name + ":" + std::to_string(line) + ": " + what;
        return false;
    };
    // Starts from an empty trace, but a later failure leaves the rows read so far in it, so
    // callers must go by the return value.
    trace = Trace();
    std::string text;
    {
        errno = 0;
        const File file = OpenFile(name.c_str());
        if (!file) return fail(1, std::string("cannot open the file: ") + std::strerror(errno != 0 ? errno : ENOENT));
        errno = 0;
        if (!ReadAll(file.get(), text))
            return fail(1, std::string("cannot read the file: ") + std::strerror(errno != 0 ? errno : EIO));
    }
    std::string_view rest(text);
    // Removed before parsing, as the mark would otherwise stick to the first field and stop it
    // reading as a number.
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);

    std::size_t lineNumber = 0;
    std::size_t columns = 0;
    bool sawLine = false;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = Trim(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // Counted before blank lines are skipped, so reported numbers match those in an editor.
        ++lineNumber;
        if (line.empty()) continue;
        const std::vector<std::string_view> fields = Fields(line);
        double numbers[4] = {};
        std::size_t parsed = 0;
        // The limit of four keeps a longer line from writing past `numbers`; its field count is
        // rejected below.
        for (std::size_t index = 0; index < fields.size() && index < 4; ++index)
            if (Number(fields[index], numbers[index])) ++parsed;
        const bool firstLine = !sawLine;
        sawLine = true;
        // A first line counts as a header when none of its leading fields is a number: "x,y,z" is
        // skipped, while "x,2,3" goes on and fails at field 1.
        if (firstLine && parsed == 0) continue;  // the header

        if (fields.size() != 3 && fields.size() != 4)
            return fail(lineNumber, std::to_string(fields.size()) + " fields; a row is x,y,z or time_ms,x,y,z (g, ms)");
        if (columns != 0 && fields.size() != columns)
            return fail(lineNumber, std::to_string(fields.size()) + " fields where the rows before have " +
                                        std::to_string(columns));
        for (std::size_t index = 0; index < fields.size(); ++index) {
            if (Number(fields[index], numbers[index])) continue;
            if (fields[index].empty()) return fail(lineNumber, "field " + std::to_string(index + 1) + " is empty");
            return fail(lineNumber, "field " + std::to_string(index + 1) + ", '" + std::string(fields[index]) +
                                        "', is not a number");
        }
        columns = fields.size();
        TraceRow row;
        const double* values = numbers;
        if (columns == 4) {
            // Stepping past the time makes values[0] the x reading in both layouts: "20,0,0,1"
            // gives timeMs 20 and g {0, 0, 1}.
            row.timeMs = *values++;
            if (row.timeMs < 0.0) return fail(lineNumber, "the time is below 0");
            // Equal times pass; a smaller one fails.
            if (!trace.rows.empty() && row.timeMs < trace.rows.back().timeMs)
                return fail(lineNumber, "the time goes back from the row before");
        }
        row.g = {values[0], values[1], values[2]};
        trace.rows.push_back(row);
    }
    if (trace.rows.empty()) return fail(lineNumber + 1, "no rows");
    trace.timed = columns == 4;
    return true;
}

}  // namespace vsn::sim
