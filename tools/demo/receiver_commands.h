// The receiver's requests in --interactive mode, one a line on standard input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vsn::demo {

struct Command {
    enum class Kind { Enable, Disable, Period, Orientation, Quit, Help, Blank, Invalid };
    Kind kind = Kind::Blank;
    std::uint32_t value = 0;  // Period: milliseconds; Orientation: 0 to 3
    std::string error;        // Invalid: one line saying what is wrong
};

// "enable", "disable", "period MS", "orientation N", "quit" (or "exit"), "help"; words are
// separated by blanks, case matters, and a blank line is Blank.
Command ParseCommand(std::string_view line);

// The one-line list of commands printed after a bad one.
const char* CommandsUsage();

}  // namespace vsn::demo
