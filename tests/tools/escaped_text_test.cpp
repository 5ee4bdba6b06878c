// Outside text as a line quotes it: control characters as escapes, everything else as it is.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/escaped_text.h"

namespace vsn::text {
namespace {

using namespace std::string_view_literals;

// The NUL row needs the sv suffix: through a plain const char* the text would end after the x. NUL
// becomes the short \0, other control characters \x and two hex digits.
TEST(EscapedText, QuotesControlCharactersAsEscapesAndLeavesTheRest) {
    const struct {
        std::string_view text;
        const char* escaped;
    } rows[] = {
        {"trace.csv", "trace.csv"},
        {"x\0y"sv, "x\\0y"},
        {"\x1B[31mred", "\\x1B[31mred"},
        {"a\tb\r\n", "a\\x09b\\x0D\\x0A"},
        {"\x7F\x1F ", "\\x7F\\x1F "},
        {"C:\\data\\caf\xC3\xA9.csv", "C:\\data\\caf\xC3\xA9.csv"},  // backslashes and UTF-8 as they are
        {"", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Escaped(row.text), row.escaped);
        char buffer[64];
        // The returned length leaves out the terminator.
        EXPECT_EQ(WriteEscaped(row.text, buffer, sizeof buffer), std::string_view(row.escaped).size());
        EXPECT_STREQ(buffer, row.escaped);
    }
}

TEST(EscapedText, IntoABufferCutsBeforeAnEscapeThatWouldNotFit) {
    // Room for five characters and the terminator.
    char buffer[6];
    // The escape needs four characters after "ab", so writing stops there, without going on to
    // "cd". The literal is split because \x1Bcd would be read as one hex escape.
    EXPECT_EQ(WriteEscaped("ab\x1B"
                           "cd",
                           buffer, sizeof buffer),
              2u);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(WriteEscaped("abcdefgh", buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(WriteEscaped("abc", buffer, 0), 0u);
}

}  // namespace
}  // namespace vsn::text
