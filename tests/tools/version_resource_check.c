/* Reads the version resource of the DLL named by argv[1] as Windows does (GetFileVersionInfo,
 * VerQueryValue) and checks it against the project's version in argv[2]: the fixed file and
 * product versions, and the strings a file's properties show. Prints what it read. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static const char* StringValue(void* info, const char* name) {
    char query[128];
    char* value = NULL;
    UINT length = 0;
    snprintf(query, sizeof query, "\\StringFileInfo\\040904B0\\%s", name);
    return VerQueryValueA(info, query, (void**)&value, &length) && length > 0 ? value : "";
}

int main(int argc, char** argv) {
    DWORD ignored = 0;
    DWORD size;
    void* info;
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT fixedLength = 0;
    unsigned major = 0, minor = 0, patch = 0;
    char expectedText[64];
    int failures = 0;
    const char* const names[] = {"FileDescription", "FileVersion", "ProductName", "ProductVersion", "OriginalFilename"};
    size_t index;

    if (argc != 3 || sscanf(argv[2], "%u.%u.%u", &major, &minor, &patch) != 3) {
        fprintf(stderr, "usage: version_resource_check DLL MAJOR.MINOR.PATCH\n");
        return 2;
    }
    size = GetFileVersionInfoSizeA(argv[1], &ignored);
    if (size == 0) {
        fprintf(stderr, "%s has no version resource (error %lu)\n", argv[1], (unsigned long)GetLastError());
        return 1;
    }
    info = malloc(size);
    if (info == NULL || !GetFileVersionInfoA(argv[1], 0, size, info) ||
        !VerQueryValueA(info, "\\", (void**)&fixed, &fixedLength) || fixedLength < sizeof *fixed) {
        fprintf(stderr, "cannot read the version resource of %s\n", argv[1]);
        return 1;
    }
    printf("FILEVERSION %u.%u.%u.%u, PRODUCTVERSION %u.%u.%u.%u\n", (unsigned)HIWORD(fixed->dwFileVersionMS),
           (unsigned)LOWORD(fixed->dwFileVersionMS), (unsigned)HIWORD(fixed->dwFileVersionLS),
           (unsigned)LOWORD(fixed->dwFileVersionLS), (unsigned)HIWORD(fixed->dwProductVersionMS),
           (unsigned)LOWORD(fixed->dwProductVersionMS), (unsigned)HIWORD(fixed->dwProductVersionLS),
           (unsigned)LOWORD(fixed->dwProductVersionLS));
    if (fixed->dwFileVersionMS != (DWORD)MAKELONG(minor, major) ||
        fixed->dwFileVersionLS != (DWORD)MAKELONG(0, patch) ||
        fixed->dwProductVersionMS != (DWORD)MAKELONG(minor, major) ||
        fixed->dwProductVersionLS != (DWORD)MAKELONG(0, patch)) {
        fprintf(stderr, "the fixed versions are not %s.0\n", argv[2]);
        ++failures;
    }
    if (fixed->dwFileType != VFT_DLL) {
        fprintf(stderr, "the file type is not VFT_DLL\n");
        ++failures;
    }
    for (index = 0; index < sizeof names / sizeof names[0]; ++index) {
        printf("%s: %s\n", names[index], StringValue(info, names[index]));
    }
    snprintf(expectedText, sizeof expectedText, "%u.%u.%u", major, minor, patch);
    if (strcmp(StringValue(info, "FileVersion"), expectedText) != 0 ||
        strcmp(StringValue(info, "ProductVersion"), expectedText) != 0) {
        fprintf(stderr, "the version strings are not %s\n", expectedText);
        ++failures;
    }
    if (strcmp(StringValue(info, "ProductName"), "Vexa-Sensor-Native") != 0 ||
        strncmp(StringValue(info, "FileDescription"), "Vexa-Sensor-Native", 18) != 0 ||
        strcmp(StringValue(info, "OriginalFilename"), "Vexa-Sensor-Native.dll") != 0) {
        fprintf(stderr, "the product name, description or original file name is not the library's\n");
        ++failures;
    }
    free(info);
    return failures == 0 ? 0 : 1;
}
