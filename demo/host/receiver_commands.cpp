/*
 * Turns one typed line into a Command and holds the console's help texts. The line is cut into
 * words, the first word picks the kind, and the number and form of the words after it decide
 * between that kind and Invalid. Nothing is printed or carried out here: a mistake goes back to
 * the caller as text in the error field.
 */
#include "demo/host/receiver_commands.h"

#include <charconv>
#include <limits>
#include <vector>

#include "text/escaped_text.h"

namespace vsn::demo {

namespace {

// The words are views into `line`, so they hold only while the caller's characters do. For "period
// 20" the first pass finds 0 to 6, the second starts at 7 and, with no blank after it, takes the
// rest. Leading and repeated blanks give no empty words.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t\r\n", at);
        if (start == std::string_view::npos) break;
        const std::size_t end = line.find_first_of(" \t\r\n", start);
        words.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        at = end == std::string_view::npos ? line.size() : end;
    }
    return words;
}

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on a chain of string +. The word
// typed is quoted with its control characters escaped.
Command Invalid(std::string_view before, std::string_view word, std::string_view after) {
    std::string error(before);
    text::AppendEscaped(error, word);
    error += after;
    return {Command::Kind::Invalid, 0, std::move(error)};
}

// The whole word has to be decimal digits: from_chars takes no sign or leading blank for an
// unsigned number, and the check of `end` refuses "20ms". Reading into 64 bits lets 4294967296
// parse and then fail against `max`. `value` is written only on success.
bool ParseNumber(std::string_view text, std::uint32_t max, std::uint32_t& value) {
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number > max) return false;
    value = static_cast<std::uint32_t>(number);
    return true;
}

}  // namespace

Command ParseCommand(std::string_view line) {
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) return {};
    const std::string_view verb = words[0];
    // Words after the verb are an error rather than ignored, so "quit now" does not quit.
    const auto noArgument = [&](Command::Kind kind) {
        return words.size() == 1 ? Command{kind, 0, {}} : Invalid("'", verb, "' takes nothing after it");
    };
    if (verb == "enable") return noArgument(Command::Kind::Enable);
    if (verb == "disable") return noArgument(Command::Kind::Disable);
    if (verb == "quit" || verb == "exit") return noArgument(Command::Kind::Quit);
    if (verb == "help") return noArgument(Command::Kind::Help);
    if (verb == "status") return noArgument(Command::Kind::Status);
    if (verb == "period" || verb == "wait") {
        Command command{verb == "period" ? Command::Kind::Period : Command::Kind::Wait, 0, {}};
        // The count is tested first, so words[1] is read only when it exists.
        if (words.size() != 2 || !ParseNumber(words[1], std::numeric_limits<std::uint32_t>::max(), command.value)) {
            return Invalid("'", verb, "' takes a number of milliseconds, from 0 to 4294967295");
        }
        return command;
    }
    if (verb == "orientation") {
        Command command{Command::Kind::Orientation, 0, {}};
        if (words.size() != 2 || !ParseNumber(words[1], 3, command.value)) {
            return Invalid("'orientation' takes 0, 1, 2 or 3", "", "");
        }
        return command;
    }
    return Invalid("unknown command '", verb, "'");
}

const char* CommandsUsage() {
    return "commands: enable, disable, period MS, orientation N (0 to 3), status, wait MS, help, quit";
}

const char* CommandsHelp() {
    return "  enable         the receiver asks for samples\n"
           "  disable        the receiver asks for no more samples\n"
           "  period MS      the receiver asks for a sample every MS ms\n"
           "  orientation N  the host sets the display orientation: 0 landscape, 1 portrait,\n"
           "                 2 landscape flipped, 3 portrait flipped\n"
           "  status         the last sample, the rate and the intervals, once\n"
           "  wait MS        take the next command MS ms from now (for scripts)\n"
           "  help           this list\n"
           "  quit           end the run now (or: exit)\n";
}

}  // namespace vsn::demo
