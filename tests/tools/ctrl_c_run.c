/* Runs vexa-sensor-demo on this program's console, with its standard output on that console
 * (where the console acts on VT100 sequences, the demo switches its VT mode and code page) and
 * its standard error in stderr.txt, and presses Ctrl-C once the run is under way:
 * GenerateConsoleCtrlEvent to every process on the console, this one included, which lets it
 * pass. Then writes to report.txt the
 * demo's exit status and the console's output code page and VT mode before the demo, during its
 * run and after it, for demo_smoke.py to check with the files the run wrote.
 *   ctrl_c_run DEMO [ARGUMENT]...   (in the folder where the demo's files go)
 * Without a console it makes one; under Wine, which can make none without a display, it is to
 * be run on a terminal (Wine's console is then the terminal's). Exits 0 when it got that far, 1
 * when the demo could not be run or did not end, saying why in report.txt. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

enum { kLimitMs = 60000, kPollMs = 50 };

static BOOL WINAPI LetPass(DWORD type) {
    (void)type;
    return TRUE;
}

/* Adds ARGUMENT to LINE as " \"ARGUMENT\"", the quotes inside escaped (the demo's arguments hold
 * no backslash before a quote); 0 when it does not fit. */
static int Append(char* line, size_t size, const char* argument) {
    size_t used = strlen(line);
    if (used + 3 >= size) return 0;
    line[used++] = ' ';
    line[used++] = '"';
    for (; *argument != '\0'; ++argument) {
        if (used + 3 >= size) return 0;
        if (*argument == '"') line[used++] = '\\';
        line[used++] = *argument;
    }
    line[used++] = '"';
    line[used] = '\0';
    return 1;
}

/* Whether FILE holds TEXT yet. */
static int FileHolds(const char* file, const char* text) {
    static char contents[1 << 16];
    FILE* stream = fopen(file, "rb");
    size_t length;
    if (stream == NULL) return 0;
    length = fread(contents, 1, sizeof contents - 1, stream);
    fclose(stream);
    contents[length] = '\0';
    return strstr(contents, text) != NULL;
}

static void PrintConsole(const char* when, HANDLE output) {
    DWORD mode = 0;
    GetConsoleMode(output, &mode);
    printf("%s: code page %u, VT %s\n", when, GetConsoleOutputCP(),
           (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ? "on" : "off");
}

int main(int argc, char** argv) {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    HANDLE output, input, errors;
    DWORD mode = 0, status = 0, waited;
    static char line[8192];
    int index;

    if (freopen("report.txt", "w", stdout) == NULL) return 1;
    if (argc < 2) {
        printf("usage: ctrl_c_run DEMO [ARGUMENT]...\n");
        return 1;
    }
    output = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                         OPEN_EXISTING, 0, NULL);
    if (!GetConsoleMode(output, &mode)) {
        if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
        FreeConsole();
        AllocConsole();
        output = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                             OPEN_EXISTING, 0, NULL);
        if (!GetConsoleMode(output, &mode)) {
            printf("ctrl_c_run: no console to run the demo on (error %lu)\n", GetLastError());
            return 1;
        }
    }
    SetConsoleCtrlHandler(LetPass, TRUE);
    input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, NULL);
    errors = CreateFileA("stderr.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, CREATE_ALWAYS, 0,
                         NULL);
    if (input == INVALID_HANDLE_VALUE || errors == INVALID_HANDLE_VALUE) {
        printf("ctrl_c_run: cannot open the demo's standard streams (error %lu)\n", GetLastError());
        return 1;
    }
    /* A console as a user's may be: not UTF-8, no VT processing. */
    SetConsoleOutputCP(437);
    SetConsoleMode(output, mode & ~(DWORD)ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    PrintConsole("before", output);

    line[0] = '\0';
    for (index = 1; index < argc; ++index) {
        if (!Append(line, sizeof line, argv[index])) {
            printf("ctrl_c_run: the command line is too long\n");
            return 1;
        }
    }
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = errors;
    if (!CreateProcessA(NULL, line + 1, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
        printf("ctrl_c_run: cannot start %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    /* Under way once the receiver's period request has reached the library; then a moment for
     * samples to come. */
    for (waited = 0; waited < kLimitMs && !FileHolds("stderr.txt", "log: HostSetSensorPeriod("); waited += kPollMs) {
        if (WaitForSingleObject(process.hProcess, kPollMs) == WAIT_OBJECT_0) break;
    }
    Sleep(500);
    PrintConsole("during", output);
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        printf("ctrl_c_run: GenerateConsoleCtrlEvent failed with error %lu\n", GetLastError());
    }
    if (WaitForSingleObject(process.hProcess, kLimitMs) != WAIT_OBJECT_0) {
        printf("ctrl_c_run: the demo did not end within %d ms of Ctrl-C\n", kLimitMs);
        TerminateProcess(process.hProcess, 1);
        return 1;
    }
    GetExitCodeProcess(process.hProcess, &status);
    printf("exit %lu\n", status);
    PrintConsole("after", output);
    fflush(stdout);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
