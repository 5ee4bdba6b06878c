/*
 * What the MSVC runtime's static part (the CRT's startup objects, linked by default) provides
 * and this build machine lacks, for the hosts built without it (/NODEFAULTLIB):
 *   - the console start-up, mainCRTStartup: runs main and leaves through msvcrt.dll's exit,
 *     which flushes stdout;
 *   - _fltused, the symbol that MSVC's compiler (and clang-cl) asks for in every object that uses
 *     floating point. A host linked with the real MSVC runtime gets both from it and defines
 *     neither; one built without it must define both, as here.
 */
int main(void);
__declspec(dllimport) void __cdecl exit(int status);

void __cdecl mainCRTStartup(void) { exit(main()); }

int _fltused = 0x9875;
