// A log line: LogLine with "%s(%d, %d)" and with "Trying to configure sensor '%S'", against
// snprintf into a 1024-byte buffer and the same callback; for the wide line the baseline
// hands snprintf the name as a wchar_t string, which "%ls" converts. Also the wide line's cost
// for longer names, which grows with the name up to the 1023-character cut and no further.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "log/log_line.h"
#include "receivers.h"
#include "sides.h"

namespace vsn::bench {

// The baseline's callback slot, as a host would keep it; not static, so the compiler cannot
// assume what it holds.
LogCallback g_baselineLogCallback = nullptr;

namespace {

void LibraryLine(const char* function, std::int32_t a, std::int32_t b) noexcept {
    LogLine("%s(%d, %d)", function, a, b);
}

void BaselineLine(const char* function, std::int32_t a, std::int32_t b) noexcept {
    char line[kLineBufferSize];
    std::snprintf(line, sizeof line, "%s(%d, %d)", function, a, b);
    g_baselineLogCallback(line);
}

void LibraryWideLine(const WCHAR* name) noexcept { LogLine("Trying to configure sensor '%S'", name); }

void BaselineWideLine(const wchar_t* name) noexcept {
    char line[kLineBufferSize];
    std::snprintf(line, sizeof line, "Trying to configure sensor '%ls'", name);
    g_baselineLogCallback(line);
}

// Read once per operation, so no call can be resolved when compiled. Every side is no-throw,
// as LogLine is.
void (*volatile g_line[2])(const char*, std::int32_t, std::int32_t) noexcept = {LibraryLine, BaselineLine};
void (*volatile g_libraryWideLine)(const WCHAR*) noexcept = LibraryWideLine;
void (*volatile g_baselineWideLine)(const wchar_t*) noexcept = BaselineWideLine;

// A sensor name of 20 characters, as each side takes it.
constexpr WCHAR kLibraryName[] = VSN_WIDE("Vexa Accelerometer 3");
constexpr wchar_t kBaselineName[] = L"Vexa Accelerometer 3";
static_assert(sizeof kLibraryName / sizeof kLibraryName[0] == 21 &&
              sizeof kBaselineName / sizeof kBaselineName[0] == 21);

std::basic_string<WCHAR> g_longName;
const WCHAR* volatile g_growthName = nullptr;

constexpr char kFunction[] = "SensorEventHandler::OnStateChanged";

std::string g_captured;
void CaptureLine(const char* line) { g_captured = line; }

// The two sides of a pair must write the same line, or they would not be doing the same work.
void CheckSameLines() {
    SetLogCallback(CaptureLine);
    g_baselineLogCallback = CaptureLine;
    const struct {
        void (*library)();
        void (*baseline)();
    } pairs[] = {
        {[] { g_line[0](kFunction, 7, 4); }, [] { g_line[1](kFunction, 7, 4); }},
        {[] { g_libraryWideLine(kLibraryName); }, [] { g_baselineWideLine(kBaselineName); }},
    };
    for (const auto& pair : pairs) {
        pair.library();
        const std::string library = g_captured;
        pair.baseline();
        if (library != g_captured) {
            std::fprintf(stderr, "vsn_bench: the sides write different lines:\n  %s\n  %s\n", library.c_str(),
                         g_captured.c_str());
            std::abort();
        }
    }
}

void Prepare(int) {
    CheckSameLines();
    SetLogCallback(ReceiveLine);
    g_baselineLogCallback = ReceiveLine;
}

void PrepareGrowth(int length) {
    Prepare(0);
    g_longName.assign(static_cast<std::size_t>(length), u'a');
    g_growthName = g_longName.c_str();
}

template <int kSide>
void LineLoop(std::int64_t iterations) {
    for (std::int64_t i = 0; i < iterations; ++i) g_line[kSide](kFunction, 7, 4);
}

void LibraryWideLoop(std::int64_t iterations) {
    for (std::int64_t i = 0; i < iterations; ++i) g_libraryWideLine(kLibraryName);
}

void BaselineWideLoop(std::int64_t iterations) {
    for (std::int64_t i = 0; i < iterations; ++i) g_baselineWideLine(kBaselineName);
}

void GrowthLoop(std::int64_t iterations) {
    for (std::int64_t i = 0; i < iterations; ++i) g_libraryWideLine(g_growthName);
}

const bool g_added = AddSide({"logline/library", Prepare, 0, LineLoop<0>}) &&
                     AddSide({"logline/baseline", Prepare, 0, LineLoop<1>}) &&
                     AddSide({"logline_wide/library", Prepare, 0, LibraryWideLoop}) &&
                     AddSide({"logline_wide/baseline", Prepare, 0, BaselineWideLoop}) &&
                     AddSide({"logline_growth/10", PrepareGrowth, 10, GrowthLoop}) &&
                     AddSide({"logline_growth/100", PrepareGrowth, 100, GrowthLoop}) &&
                     AddSide({"logline_growth/1000", PrepareGrowth, 1000, GrowthLoop}) &&
                     AddSide({"logline_growth/2000", PrepareGrowth, 2000, GrowthLoop}) &&
                     AddSide({"logline_growth/4000", PrepareGrowth, 4000, GrowthLoop});

}  // namespace
}  // namespace vsn::bench
