/* Reads the version resource of the DLL named by argv[1] as Windows does (GetFileVersionInfo,
 * VerQueryValue) and checks it against the project's version in argv[2]: the fixed file and
 * product versions, the translation a file's properties look the strings up by, and the strings
 * they show. Prints what it read. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

/* The string NAME of the StringFileInfo block languageCodepage (as "040904B0"), or NULL when absent. */
static const char* StringValue(void* info, const char* languageCodepage, const char* name) {
    char query[128];
    char* value = NULL;
    UINT length = 0;
    snprintf(query, sizeof query, "\\StringFileInfo\\%s\\%s", languageCodepage, name);
    return VerQueryValueA(info, query, (void**)&value, &length) && length > 0 ? value : NULL;
}

int main(int argc, char** argv) {
    DWORD ignored = 0;
    DWORD size;
    void* info;
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT fixedLength = 0;
    WORD* translation = NULL;
    UINT translationLength = 0;
    char languageCodepage[16] = "040904B0";
    unsigned major = 0, minor = 0, patch = 0;
    char version[64];
    /* The strings a file's properties show; a prefix row matches the start of the value. */
    const struct {
        const char* name;
        const char* expected;
        int prefix;
    } strings[] = {
        {"CompanyName", "the Vexa-Sensor-Native authors", 0},
        {"FileDescription", "Vexa-Sensor-Native", 1},
        {"FileVersion", version, 0},
        {"InternalName", "Vexa-Sensor-Native", 0},
        {"LegalCopyright", "Copyright (c) 2026 the Vexa-Sensor-Native authors", 0},
        {"OriginalFilename", "Vexa-Sensor-Native.dll", 0},
        {"ProductName", "Vexa-Sensor-Native", 0},
        {"ProductVersion", version, 0},
    };
    int failures = 0;
    size_t index;

    if (argc != 3 || sscanf(argv[2], "%u.%u.%u", &major, &minor, &patch) != 3) {
        fprintf(stderr, "usage: version_resource_check DLL MAJOR.MINOR.PATCH\n");
        return 2;
    }
    snprintf(version, sizeof version, "%u.%u.%u", major, minor, patch);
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
        fprintf(stderr, "the fixed versions are not %s.0\n", version);
        ++failures;
    }
    if (fixed->dwFileType != VFT_DLL) {
        fprintf(stderr, "the file type is not VFT_DLL\n");
        ++failures;
    }

    /* A file's properties find the strings through the first translation: US English,
     * Unicode (0x0409, 1200), the block the strings are in. */
    if (!VerQueryValueA(info, "\\VarFileInfo\\Translation", (void**)&translation, &translationLength) ||
        translationLength < 2 * sizeof(WORD)) {
        fprintf(stderr, "no translation in the version resource\n");
        ++failures;
    } else {
        snprintf(languageCodepage, sizeof languageCodepage, "%04X%04X", (unsigned)translation[0],
                 (unsigned)translation[1]);
        printf("Translation: %s\n", languageCodepage);
        if (strcmp(languageCodepage, "040904B0") != 0) {
            fprintf(stderr, "the translation is %s, not 040904B0\n", languageCodepage);
            ++failures;
        }
    }

    for (index = 0; index < sizeof strings / sizeof strings[0]; ++index) {
        const char* expected = strings[index].expected;
        const char* value = StringValue(info, languageCodepage, strings[index].name);
        printf("%s: %s\n", strings[index].name, value != NULL ? value : "(missing)");
        if (value == NULL ||
            (strings[index].prefix ? strncmp(value, expected, strlen(expected)) : strcmp(value, expected)) != 0) {
            fprintf(stderr, "%s does not %s \"%s\"\n", strings[index].name,
                    strings[index].prefix ? "start with" : "read", expected);
            ++failures;
        }
    }
    free(info);
    return failures == 0 ? 0 : 1;
}
