/*
 * The stack protector of the shipped binaries at work, as they are built (the project's guard,
 * src/common/stack_guard.c): with no argument, says whether the guard was seeded at start-up;
 * with one, overruns a protected local buffer, which must end the process with
 * STATUS_STACK_BUFFER_OVERRUN before the function returns.
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

extern void* __stack_chk_guard;

/* Read at run time, so that the compiler cannot see the overrun coming. */
static volatile size_t g_length = 64;

static __attribute__((noinline)) int Overrun(const char* text) {
    char buffer[16];
    memcpy(buffer, text, g_length);
    __asm__ volatile("" : : "r"(buffer) : "memory"); /* the buffer is used: the copy stays */
    return buffer[3];
}

int main(int argc, char** argv) {
    char text[128];
    (void)argv;
    memset(text, 'A', sizeof text);
    if (argc > 1) {
        printf("stack guard: the overrun went unnoticed (%d)\n", Overrun(text));
        return 1;
    }
    /* The value it has before seeding, in stack_guard.c. */
    if ((uintptr_t)__stack_chk_guard == (uintptr_t)0x00002B992DDFA232ULL) {
        printf("stack guard: not seeded\n");
        return 1;
    }
    printf("stack guard: seeded\n");
    return 0;
}
