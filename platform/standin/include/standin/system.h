// System message texts, the local heap that FormatMessageA allocates from, and the process-wide
// write barrier.
#pragma once

#include <cstdarg>

#include "standin/base.h"

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000

#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))

extern "C" {
// Only FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM (optionally
// with IGNORE_INSERTS) is supported; lpBuffer is then really an LPSTR* that
// receives a LocalAlloc'ed text. Texts are taken literally, inserts unexpanded.
VSN_STANDIN_API DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                                            LPSTR lpBuffer, DWORD nSize, va_list* Arguments);
VSN_STANDIN_API HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes);
VSN_STANDIN_API HLOCAL WINAPI LocalFree(HLOCAL hMem);
// Flushes the write queue of every processor that runs a thread of the process: once it returns,
// each store that any thread made before it is visible to the caller, and no thread's later
// load is ordered before it. An expedited membarrier, registered when the stand-in is loaded;
// where the kernel refuses that, a change of a page's protection, which makes the kernel
// interrupt every processor that may hold the process's translations.
VSN_STANDIN_API void WINAPI FlushProcessWriteBuffers(void);
}
