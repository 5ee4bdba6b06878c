// Controls for tests. The stand-in system knows no message texts of its own:
// tests decide what FormatMessageA finds.
#pragma once

#include "standin/base.h"

extern "C" {
// Sets the system text for a message id; a null or empty text removes it.
VSN_STANDIN_API void StandinSetSystemMessage(HRESULT id, const char* text);
VSN_STANDIN_API void StandinClearSystemMessages(void);
// While non-zero, LocalAlloc fails (returns null).
VSN_STANDIN_API void StandinFailLocalAlloc(int fail);
// Blocks from LocalAlloc not yet given back to LocalFree.
VSN_STANDIN_API LONG StandinLocalAllocations(void);
// How many times the calling thread has joined COM without leaving again.
VSN_STANDIN_API ULONG StandinJoinCount(void);
// How many threads of the process are in the multithreaded apartment by a
// join of their own (not counting those only implicitly in it).
VSN_STANDIN_API ULONG StandinMtaThreadCount(void);
VSN_STANDIN_API ULONG StandinRegisteredClassCount(void);
}
