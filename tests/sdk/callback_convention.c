/*
 * A host's log callback against the header's LogCallback: case 0 declares it VSN_CALL, case 1
 * leaves it to the compiler's default convention. Where that default is not __cdecl (clang-cl
 * or MSVC with /Gv) case 1 must not compile, as C with warnings as errors and as C++.
 */
#include "vexa_sensor_native.h"

#if VSN_CASE == 0
static void VSN_CALL OnLog(const char* line) { (void)line; }
#else
static void OnLog(const char* line) { (void)line; }
#endif

void InstallLog(void) { LoggerSetCallback(OnLog); }
