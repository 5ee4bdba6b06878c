// The receiver's console in --interactive mode: its requests and the console's own commands,
// one a line on standard input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vsn::demo {

struct Command {
    enum class Kind { Enable, Disable, Period, Orientation, Status, Wait, Quit, Help, Blank, Invalid };
    Kind kind = Kind::Blank;
    std::uint32_t value = 0;  // Period and Wait: milliseconds; Orientation: 0 to 3
    std::string error;        // Invalid: one line saying what is wrong
};

// "enable", "disable", "period MS", "orientation N", "status", "wait MS", "quit" (or "exit"),
// "help"; words are separated by blanks, case matters, and a blank line is Blank.
Command ParseCommand(std::string_view line);

// The one-line list of commands.
const char* CommandsUsage();

// What `help` prints: a line per command and what it does, each ending in a line break.
const char* CommandsHelp();

}  // namespace vsn::demo
