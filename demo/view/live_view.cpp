/*
 * Builds the viewer's status block as text and leaves the writing to the caller. StatusAt gathers
 * figures from the log into a LiveStatus, and StatusLines turns that into strings without looking
 * at the log again. Redraw and ClearBlock wrap such lines in cursor movements. As nothing is
 * remembered between calls, the caller has to pass in how many lines it last drew.
 */
#include "demo/view/live_view.h"

#include <cmath>

#include "demo/view/number_text.h"

namespace vsn::demo {

namespace {

// To the start of the line `count` lines up; nothing for 0, which VT100 would read as 1.
void Up(std::string& out, std::size_t count) {
    if (count == 0) return;
    // The cursor-up sequence keeps the column, so the carriage return is what brings the cursor to
    // the start of the line.
    out += "\r\x1b[";
    out += std::to_string(count);
    out += 'A';
}

void Axis(std::string& out, const char* name, double g) {
    out += name;
    out += ' ';
    // Six characters hold a sign, one digit, the point and three decimals, as in "-0.999"; 10 g or
    // more takes seven and shifts what follows.
    AppendFixed(out, g, 3, true, 6);
    out += " g";
}

}  // namespace

const char* OrientationName(std::uint32_t orientation) {
    switch (orientation) {
        case 0: return "landscape";
        case 1: return "portrait";
        case 2: return "landscape flipped";
        case 3: return "portrait flipped";
        default: return nullptr;
    }
}

LiveStatus StatusAt(const SampleLog& log, double nowMs) {
    LiveStatus status;
    const auto samples = log.samples();
    if (!samples.empty()) {
        const Sample& last = samples.back();
        status.x = last.x;
        status.y = last.y;
        status.z = last.z;
        status.magnitude = std::sqrt(last.x * last.x + last.y * last.y + last.z * last.z);
    }
    // Either list of changes can be empty while samples exist, and calling back() on an empty one
    // is undefined; the defaults of LiveStatus then stand.
    if (!log.orientationChanges().empty()) status.orientation = log.orientationChanges().back().orientation;
    status.samplesPerSecond = log.RateOverLastSecond(nowMs);
    status.lastIntervalMs = log.LastIntervalMs();
    if (!log.periodChanges().empty()) status.askedIntervalMs = log.periodChanges().back().periodMs;
    status.samples = samples.size();
    return status;
}

std::vector<std::string> StatusLines(const LiveStatus& status) {
    std::vector<std::string> lines(3);

    std::string& values = lines[0];
    if (status.samples == 0) {
        values = "no sample yet";
    } else {
        Axis(values, "x", status.x);
        values += "  ";
        Axis(values, "y", status.y);
        values += "  ";
        Axis(values, "z", status.z);
        values += "  |g| ";
        AppendFixed(values, status.magnitude, 3, false, 5);
    }

    std::string& timing = lines[1];
    timing += "rate ";
    AppendFixed(timing, status.samplesPerSecond, 1, false, 6);
    timing += "/s  interval ";
    if (status.lastIntervalMs) {
        AppendFixed(timing, *status.lastIntervalMs, 1, false, 7);
    } else {
        // Seven characters, the width of the number it stands for, so that " ms" keeps its place.
        timing += "      -";
    }
    timing += " ms  asked ";
    const std::string asked = status.askedIntervalMs ? std::to_string(*status.askedIntervalMs) : "-";
    // The test keeps the unsigned subtraction from wrapping: "100" gets one space, "-" three, and
    // "10000" none.
    if (asked.size() < 4) timing.append(4 - asked.size(), ' ');
    timing += asked;
    timing += " ms  samples ";
    const std::string count = std::to_string(status.samples);
    if (count.size() < 8) timing.append(8 - count.size(), ' ');
    timing += count;

    std::string& orientation = lines[2];
    orientation += "orientation ";
    orientation += std::to_string(status.orientation);
    const char* name = OrientationName(status.orientation);
    orientation += " (";
    // Appending a null pointer to a string is undefined, so an orientation above 3 needs a word
    // here.
    orientation += name != nullptr ? name : "unknown";
    orientation += ')';
    return lines;
}

std::string Redraw(std::size_t previousLineCount, const std::vector<std::string>& lines) {
    std::string out;
    Up(out, previousLineCount);
    for (const std::string& line : lines) {
        // Erasing a line does not move the cursor, so the text starts where the cursor already is.
        // Each entry must fit one terminal row: one that wraps takes two rows, but Up counts it as
        // one.
        out += "\x1b[2K";
        out += line;
        out += '\n';
    }
    // What is left of a longer old block, from here to the end of the screen.
    if (previousLineCount > lines.size()) out += "\x1b[J";
    return out;
}

std::string ClearBlock(std::size_t lineCount) {
    // Without this return, a count of 0 would still erase from the cursor to the end of the
    // screen.
    if (lineCount == 0) return {};
    std::string out;
    Up(out, lineCount);
    out += "\x1b[J";
    return out;
}

}  // namespace vsn::demo
