// The library as a host reaches it: loaded by its file name at run time (dlopen, LoadLibraryA)
// and used only through its exports, resolved by name.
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

// Loads `file` and resolves every export; none, with `error` set, when the file does not load
// or an export is missing. The library is never unloaded: a loaded library keeps its sensor
// references and its attached sink for the life of the process.
std::optional<LibraryExports> LoadLibraryExports(const std::string& file, std::string& error);

}  // namespace vsn::demo
