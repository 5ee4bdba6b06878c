// LogLine refuses, when compiled, an argument that does not fit its conversion. Case 0 is the
// control that must compile; every other case must not.
#include "log/log_line.h"

void Probe() {
    const WCHAR* wide = nullptr;
    const char* narrow = "x";
    int number = 1;
    (void)wide;
    (void)narrow;
    (void)number;
#if VSN_CASE == 0
    vsn::LogLine("%s %S %d %p %0lX", narrow, wide, number, &number, 2u);
#elif VSN_CASE == 1
    vsn::LogLine("%s", wide);  // a wide string for a narrow conversion
#elif VSN_CASE == 2
    vsn::LogLine("%p", number);  // an integer for a pointer
#elif VSN_CASE == 3
    vsn::LogLine("%S", narrow);  // a narrow string for a wide conversion
#elif VSN_CASE == 4
    vsn::LogLine("%d %d", number);  // an argument missing
#elif VSN_CASE == 5
    vsn::LogLine("%d", number, number);  // an argument too many
#elif VSN_CASE == 6
    vsn::LogLine("%x", number);  // a conversion the log does not use
#elif VSN_CASE == 7
    vsn::LogLine("%d", 1.5);  // a floating-point value
#elif VSN_CASE == 8
    vsn::LogLine("%d", static_cast<long long>(1));  // a 64-bit integer
#endif
}
