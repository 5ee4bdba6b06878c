// The formatter's conversions, the line buffer's limit, delivery through the callback slot,
// and the status texts of HResultText.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "log/log_line.h"
#include "log/status_text.h"
#include "support/journal.h"
#include "support/table_rows.h"

#ifndef _WIN32
#include "standin/testing.h"
#endif

namespace vsn {
namespace {

using log_format::FormatText;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TheJournal;

struct FormatCase {
    std::string name;
    // Each row passes arguments of different types, so the call is wrapped in a function rather
    // than stored as data.
    std::function<std::size_t(char*, std::size_t)> format;
    std::string expected;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

// Spelled as numbers so that the test does not depend on the encoding of the source file.
const WCHAR kAccented[] = {0x00E9, u'x', 0x00FF, 0};
// 0x0100 is the first code that does not fit in one byte; it and 0x20AC each come out as one
// question mark.
const WCHAR kBeyondLatin1[] = {u'a', 0x0100, 0x20AC, u'b', 0};

// %d reads the 32 bits as signed, so 4294967295 prints as -1. %p pads with zeros to 16 digits,
// while %0lX adds none: 0xA prints as "A". In the expected latin-1 text the escape \xE9 ends at
// the `x`, which is not a hex digit.
const std::vector<FormatCase> kConversions = {
    {"narrow", [](char* b, std::size_t n) { return FormatText(b, n, "[%s]", "abc"); }, "[abc]"},
    {"narrow null", [](char* b, std::size_t n) { return FormatText(b, n, "%s", static_cast<const char*>(nullptr)); },
     "(null)"},
    {"wide latin-1", [](char* b, std::size_t n) { return FormatText(b, n, "'%S'", kAccented); }, "'\xE9x\xFF'"},
    {"wide beyond latin-1", [](char* b, std::size_t n) { return FormatText(b, n, "%S", kBeyondLatin1); }, "a??b"},
    {"wide null", [](char* b, std::size_t n) { return FormatText(b, n, "%S", static_cast<const WCHAR*>(nullptr)); },
     "(null)"},
    {"unsigned max as -1", [](char* b, std::size_t n) { return FormatText(b, n, "%d", 4294967295u); }, "-1"},
    {"int min", [](char* b, std::size_t n) { return FormatText(b, n, "%d", INT32_MIN); }, "-2147483648"},
    {"zero", [](char* b, std::size_t n) { return FormatText(b, n, "%d", 0); }, "0"},
    {"type code 0x80000000", [](char* b, std::size_t n) { return FormatText(b, n, "%d", 0x80000000u); }, "-2147483648"},
    {"pointer",
     [](char* b, std::size_t n) { return FormatText(b, n, "%p", reinterpret_cast<const void*>(0xABCDEF12345ull)); },
     "00000ABCDEF12345"},
    {"null pointer", [](char* b, std::size_t n) { return FormatText(b, n, "%p", static_cast<const void*>(nullptr)); },
     "0000000000000000"},
    {"hex", [](char* b, std::size_t n) { return FormatText(b, n, "0x%0lX", 0x8004FFFFu); }, "0x8004FFFF"},
    {"hex without leading zeros", [](char* b, std::size_t n) { return FormatText(b, n, "%0lX", 0xAu); }, "A"},
    {"hex zero", [](char* b, std::size_t n) { return FormatText(b, n, "%0lX", 0u); }, "0"},
    {"entry trace", [](char* b, std::size_t n) { return FormatText(b, n, "%s(%d, %d)", "HostEnableSensor", 1, 0); },
     "HostEnableSensor(1, 0)"},
    {"no conversion", [](char* b, std::size_t n) { return FormatText(b, n, "No suitable sensor found"); },
     "No suitable sensor found"},
};

class LogFormatConversion : public ::testing::TestWithParam<FormatCase> {};

TEST_P(LogFormatConversion, FollowsTheLogRules) {
    const FormatCase& c = GetParam();
    char buffer[kLineBufferSize];
    const std::size_t length = c.format(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), c.expected);
    // The returned length leaves out the terminator. Checking it beside the string also catches a
    // stray terminator in the middle, which the string comparison alone would miss.
    EXPECT_EQ(length, c.expected.size());
}

INSTANTIATE_TEST_SUITE_P(LogFormat, LogFormatConversion, ::testing::ValuesIn(kConversions),
                         testing::TestName<FormatCase>);

// A number cut at the buffer's capacity: the digits that fit, terminated, and not one byte past
// the buffer (the bytes after it are a guard that must stay as it was).
struct CutCase {
    std::string name;
    const char* format;
    // Built by hand as kind, number and pointer, because FormatInto takes an argument array and
    // not the variadic list of FormatText.
    log_format::Arg arg;
    std::string whole;
    std::size_t capacity;
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

// Makes a row for each capacity from 0 to one more than the text's length, where text and
// terminator just fit. "8004FFFF" has 8 digits, so it gets capacities 0 to 9, ten rows.
std::vector<CutCase> CutCases() {
    const struct {
        const char* name;
        const char* format;
        log_format::Arg arg;
        std::string whole;
    } numbers[] = {
        {"decimal", "%d", {log_format::ArgKind::Int32, 0x80000000u, nullptr}, "-2147483648"},
        {"positive decimal", "%d", {log_format::ArgKind::Int32, 2147483647u, nullptr}, "2147483647"},
        {"hex", "%0lX", {log_format::ArgKind::Int32, 0x8004FFFFu, nullptr}, "8004FFFF"},
        {"pointer",
         "%p",
         {log_format::ArgKind::Pointer, 0, reinterpret_cast<const void*>(0xABCDEF12345ull)},
         "00000ABCDEF12345"},
        {"decimal after text", "id %d", {log_format::ArgKind::Int32, 123456u, nullptr}, "id 123456"},
    };
    std::vector<CutCase> rows;
    for (const auto& number : numbers)
        for (std::size_t capacity = 0; capacity <= number.whole.size() + 1; ++capacity)
            rows.push_back({std::string(number.name) + " in " + std::to_string(capacity), number.format, number.arg,
                            number.whole, capacity});
    return rows;
}

class LogFormatCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(LogFormatCut, WritesTheDigitsThatFitAndNothingPastTheBuffer) {
    const CutCase& c = GetParam();
    constexpr char kGuard = '#';
    // The longest text has 16 characters and so a capacity of at most 17, which leaves at least 15
    // guard bytes behind it. A longer row needs a larger buffer.
    char buffer[32];
    std::memset(buffer, kGuard, sizeof buffer);
    const std::size_t length = log_format::FormatInto(buffer, c.capacity, c.format, &c.arg, 1);
    // With no room even for a terminator nothing may be written, and the guard loop below then
    // covers the buffer from byte 0. The branch also keeps `capacity - 1` from wrapping around.
    if (c.capacity == 0) {
        EXPECT_EQ(length, 0u);
    } else {
        // One byte is kept for the terminator. For "8004FFFF" with capacity 4 that gives "800",
        // length 3, the terminator at index 3 and guard bytes from index 4 on.
        const std::string fits = c.whole.substr(0, c.capacity - 1);
        EXPECT_EQ(length, fits.size());
        EXPECT_EQ(std::string(buffer, fits.size()), fits);
        EXPECT_EQ(buffer[fits.size()], '\0');
    }
    for (std::size_t at = c.capacity; at < sizeof buffer; ++at) EXPECT_EQ(buffer[at], kGuard) << "byte " << at;
}

INSTANTIATE_TEST_SUITE_P(LogFormat, LogFormatCut, ::testing::ValuesIn(CutCases()), testing::TestName<CutCase>);

// Eight bytes hold seven characters and the terminator, so "abcdef-12345" stops after the dash.
// The result is the length written, unlike snprintf, which returns the length the whole text would
// need.
TEST(LogFormat, CutsAtTheCapacityAndStaysTerminated) {
    char small[8];
    EXPECT_EQ(FormatText(small, sizeof small, "%s-%d", "abcdef", 12345), 7u);
    EXPECT_STREQ(small, "abcdef-");
    EXPECT_EQ(FormatText(small, sizeof small, "Unknown error 0x%0lX", 0x80050000u), 7u);
    EXPECT_STREQ(small, "Unknown");
}

class LogLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        TheJournal().Clear();
        SetLogCallback(testing::JournalLogCallback);
    }
    void TearDown() override { SetLogCallback(nullptr); }
};

// A line logged without a callback is dropped, not queued: "dropped 1" does not turn up once a
// callback is installed.
TEST_F(LogLineTest, DeliversOnlyWhileACallbackIsInstalled) {
    SetLogCallback(nullptr);
    LogLine("dropped %d", 1);
    SetLogCallback(testing::JournalLogCallback);
    LogLine("kept %d", 2);
    SetLogCallback(nullptr);
    LogLine("dropped %d", 3);
    EXPECT_THAT(TheJournal().Lines(), ElementsAre("kept 2"));
}

// The second line is cut after 1000 b's and 23 c's; the change of letter shows where the cut
// falls. The third has a prefix of 28 characters, so 995 of the 1500 n's fit and the closing quote
// is lost.
TEST_F(LogLineTest, LinesOfUpTo1023CharactersArriveWholeLongerOnesAreCut) {
    const std::string exact(1023, 'a');
    LogLine("%s", exact.c_str());
    const std::string longer = std::string(1000, 'b') + std::string(600, 'c');
    LogLine("%s", longer.c_str());
    const std::basic_string<WCHAR> name(1500, WCHAR(0x6E));
    LogLine("Trying to configure sensor '%S'", name.c_str());
    const auto lines = TheJournal().Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], exact);
    EXPECT_EQ(lines[1], longer.substr(0, 1023));
    EXPECT_EQ(lines[2], ("Trying to configure sensor '" + std::string(1500, 'n')).substr(0, 1023));
}

// The fallback texts, for a status the system has no text for: the IDispatch error code in
// FACILITY_DISPATCH's error range (0x80040200 exclusive to 0x8004FFFF), the status otherwise.
struct FallbackCase {
    std::string name;
    std::uint32_t status;
    const char* expected;
};

void PrintTo(const FallbackCase& c, std::ostream* out) { *out << c.name; }

// The dispatch number is the status minus 0x80040200: 0x80040201 gives 1 and 0x8004FFFF gives
// 0xFDFF, which is 65023. Both neighbours of that range are listed to pin its ends.
const std::vector<FallbackCase> kFallbackCases = {
    {"below the dispatch range", 0x800401FFu, "Unknown error 0x800401FF"},
    {"dispatch range start", 0x80040200u, "Unknown error 0x80040200"},
    {"first dispatch code", 0x80040201u, "IDispatch error #1"},
    {"last dispatch code", 0x8004FFFFu, "IDispatch error #65023"},
    {"above the dispatch range", 0x80050000u, "Unknown error 0x80050000"},
    {"a success code", 0x00000001u, "Unknown error 0x1"},
};

#ifndef _WIN32

// Natively the test supplies what the system would say.
class HResultTextTest : public LogLineTest {
protected:
    // The allocation count is read here because the temporaries that own the texts are gone once
    // the test body has ended. The base class comes last and removes the callback.
    void TearDown() override {
        StandinClearSystemMessages();
        StandinFailLocalAlloc(0);
        EXPECT_EQ(StandinLocalAllocations(), 0) << "a status text was not freed";
        LogLineTest::TearDown();
    }
};

struct TrimCase {
    std::string name;
    const char* system;
    const char* expected;
};

void PrintTo(const TrimCase& c, std::ostream* out) { *out << c.name; }

// At most one LF goes, and then the CR in front of it. A text that is just "\n" stays, while
// "\r\n" loses both characters and becomes empty. A CR with no LF after it stays too, as do line
// breaks inside the text.
const std::vector<TrimCase> kTrimCases = {
    {"CR LF", "Access is denied.\r\n", "Access is denied."},
    {"LF", "Line feed only\n", "Line feed only"},
    {"CR kept", "Carriage return only\r", "Carriage return only\r"},
    {"one character", "x", "x"},
    {"LF alone kept", "\n", "\n"},
    {"CR LF alone", "\r\n", ""},
    {"two lines", "First line\r\nsecond line\r\n", "First line\r\nsecond line"},
    {"insert kept", "Insert %1 kept\r\n", "Insert %1 kept"},
};

class HResultTextTrim : public HResultTextTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(HResultTextTrim, TrimsOneTrailingLineBreakOnly) {
    const TrimCase& c = GetParam();
    const HRESULT status = static_cast<HRESULT>(0x80070005);
    StandinSetSystemMessage(status, c.system);
    // The temporary owns the text and lives until the comparison is finished, so the pointer from
    // get() is good for that long. Storing the pointer for a later statement would leave it
    // dangling.
    EXPECT_STREQ(HResultText(status).get(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(HResultText, HResultTextTrim, ::testing::ValuesIn(kTrimCases), testing::TestName<TrimCase>);

// Natively the stand-in has no system texts unless a test sets one, so every status gets
// the fallback.
class StatusFallback : public HResultTextTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(StatusFallback, IsTheDispatchCodeOrTheStatus) {
    const FallbackCase& c = GetParam();
    EXPECT_STREQ(HResultText(static_cast<HRESULT>(c.status)).get(), c.expected);
}

// With the allocation failing, HResultText has no text to give, and %s prints a null pointer as
// "(null)", so the line is still delivered.
TEST_F(HResultTextTest, WithoutMemoryForTheFallbackTheLineShowsNull) {
    StandinFailLocalAlloc(1);
    LogLine("Cannot get sensor state: %s", HResultText(E_FAIL));
    EXPECT_THAT(TheJournal().Lines(), ElementsAre("Cannot get sensor state: (null)"));
}

// The temporary HResultText lives to the end of the LogLine statement, so the text outlasts its
// delivery. One line uses a system message and the other the fallback, so both ways of allocating
// are covered by the count.
TEST_F(HResultTextTest, TheTextIsFreedOnceTheLineIsDelivered) {
    StandinSetSystemMessage(E_FAIL, "Unspecified error\r\n");
    LogLine("Cannot get sensor state: %s", HResultText(E_FAIL));
    LogLine("Cannot get sensor count: %s", HResultText(E_POINTER));
    EXPECT_THAT(TheJournal().Lines(), ElementsAre("Cannot get sensor state: Unspecified error",
                                                  "Cannot get sensor count: Unknown error 0x80004003"));
    // TearDown checks that nothing is left allocated.
}

#else

// Under Wine the texts come from the real FormatMessageA.
std::string SystemText(std::uint32_t status) {
    char* text = nullptr;
    // The call allocates the text itself and writes its address through the fifth parameter, hence
    // the cast of `&text` and the LocalFree below.
    const DWORD length = FormatMessageA(0x1300, nullptr, status, 0x0400, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    // Copied before the buffer is freed. An empty result stands for a status without a system
    // text, which StatusFallback relies on to decide whether to skip.
    std::string result = length != 0 && text != nullptr ? std::string(text, length) : std::string();
    if (text != nullptr) LocalFree(text);
    return result;
}

TEST_F(LogLineTest, StatusTextsComeFromTheSystemWithoutTheirLineBreak) {
    std::string expected = SystemText(0x80070005u);
    // These two assertions make sure there is a line break to remove; without one the test would
    // pass and show nothing about trimming.
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(expected.back(), '\n');
    expected.pop_back();
    if (!expected.empty() && expected.back() == '\r') expected.pop_back();
    LogLine("Cannot get sensor state: %s", HResultText(E_ACCESSDENIED));
    EXPECT_THAT(TheJournal().Lines(), ElementsAre("Cannot get sensor state: " + expected));
}

class StatusFallback : public LogLineTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(StatusFallback, IsTheDispatchCodeOrTheStatus) {
    const FallbackCase& c = GetParam();
    // The fallback is reached when the system has no text, and which codes have one depends on the
    // system, so such a row is skipped rather than failed.
    if (!SystemText(c.status).empty()) GTEST_SKIP() << "the system has its own text for it";
    EXPECT_STREQ(HResultText(static_cast<HRESULT>(c.status)).get(), c.expected);
}

#endif

// Stands after the #endif, so the same rows run against whichever StatusFallback this build
// defines.
INSTANTIATE_TEST_SUITE_P(HResultText, StatusFallback, ::testing::ValuesIn(kFallbackCases),
                         testing::TestName<FallbackCase>);

}  // namespace
}  // namespace vsn
