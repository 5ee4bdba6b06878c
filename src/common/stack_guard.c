/*
 * The stack protector's guard and failure handler for the shipped Windows binaries, in place of
 * those of the compiler's run time (libssp). libssp seeds its guard from CryptGenRandom in a
 * constructor, which in a DLL runs under the loader lock and loads a crypto provider, as a DLL's
 * start-up must not. Here the guard is seeded as MSVC's run time seeds its security cookie: from
 * the time, the process and thread ids, the performance counter and the stack's address, all
 * from kernel32 without loading anything, before any of the binary's own constructors run.
 */
#include <stdint.h>
#include <string.h>
#include <windows.h>

/* The guard word every protected function checks on its way out. Its value before the seeding
 * is fixed and uncommon, which tests/binary/check-binary looks for in the binary. */
void* __stack_chk_guard = (void*)(uintptr_t)0x00002B992DDFA232ULL;

/* A protected function found its guard word overwritten: the stack is corrupt, so nothing on it
 * can be trusted to unwind or to report. The process ends at once, as MSVC's /GS ends it:
 * __fastfail (int 0x29) where Windows has it, else TerminateProcess. */
__declspec(noreturn) void __stack_chk_fail(void) {
    __asm__ volatile("int $0x29" : : "c"(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE));
    TerminateProcess(GetCurrentProcess(), (UINT)STATUS_STACK_BUFFER_OVERRUN);
    for (;;) {}
}

/* First of the binary's constructors; itself unprotected, since it changes the guard. */
__attribute__((constructor(101), no_stack_protector)) static void SetUpStackGuard(void) {
    FILETIME time;
    LARGE_INTEGER counter;
    uint64_t count;
    uintptr_t guard;

    GetSystemTimeAsFileTime(&time);
    QueryPerformanceCounter(&counter);
    memcpy(&count, &counter, sizeof count);
    guard = ((uintptr_t)time.dwHighDateTime << 32) ^ time.dwLowDateTime;
    guard ^= (uintptr_t)GetCurrentProcessId() << 40;
    guard ^= (uintptr_t)GetCurrentThreadId() << 20;
    guard ^= (uintptr_t)GetTickCount64() << 24;
    guard ^= (uintptr_t)(count << 32) ^ (uintptr_t)count;
    guard ^= (uintptr_t)&guard; /* where the stack is, as ASLR placed it */
    if (guard == 0 || guard == (uintptr_t)__stack_chk_guard) guard ^= (uintptr_t)0x5A17B2C4E9D3ULL;
    __stack_chk_guard = (void*)guard;
}
