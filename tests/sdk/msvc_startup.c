/*
 * The console start-up that the MSVC runtime's static part provides and this build machine
 * lacks: runs main and leaves through msvcrt.dll's exit, which flushes stdout.
 */
int main(void);
__declspec(dllimport) void __cdecl exit(int status);

void __cdecl mainCRTStartup(void) { exit(main()); }
