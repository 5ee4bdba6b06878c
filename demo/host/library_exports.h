// The library as a host reaches it: loaded at run time (dlopen, LoadLibraryExW) from the demo's
// own folder or a path given, never from the current directory, and used only through its
// exports, resolved by name.
#pragma once

#include <optional>
#include <string>

#include "vexa_sensor_native.h"

namespace vsn::demo {

// Every export of the library's list (exports.inc), resolved by name.
struct LibraryExports {
#define VSN_EXPORT(name, ordinal) decltype(&::name) name = nullptr;
#include "exports.inc"
};

// On Windows, from now on no DLL that the process loads by a bare name, this library's
// dependencies included, is looked for in the current directory or on PATH: only in the demo's
// folder, System32 and folders added by AddDllDirectory. Called first thing; elsewhere nothing.
void RestrictLibrarySearch();

// Loads `file` and resolves every export. A bare file name is looked for beside the demo (on
// Linux then in ../lib beside it and on the system's search path; on Windows then in System32
// only); a path, relative to the current directory or absolute, names the file itself. None,
// with `error` set, when the file does not load or an export is missing. The library is never
// unloaded: a loaded library keeps its sensor references and its attached sink for the life of
// the process.
std::optional<LibraryExports> LoadLibraryExports(const std::string& file, std::string& error);

}  // namespace vsn::demo
