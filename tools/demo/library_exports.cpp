#include "demo/library_exports.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace vsn::demo {

namespace {

#ifdef _WIN32

void* Open(const std::string& file, std::string& error) {
    HMODULE module = LoadLibraryA(file.c_str());
    if (module == nullptr) error = "LoadLibraryA(\"" + file + "\") failed with error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
}

void* Symbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

#else

// The demo's own folder, from /proc/self/exe; empty when it cannot be read.
std::string ExecutableFolder() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    const std::string executable(path, static_cast<std::size_t>(length));
    return executable.substr(0, executable.rfind('/'));
}

// A bare file name is looked for beside the demo, then in ../lib beside it (the installed
// layout), then on the system's search path. The first two are not left to the demo's run
// path, which a sanitizer's dlopen interceptor would not consult.
void* Open(const std::string& file, std::string& error) {
    if (file.find('/') == std::string::npos) {
        const std::string folder = ExecutableFolder();
        for (const std::string& beside : {folder + "/" + file, folder + "/../lib/" + file}) {
            if (folder.empty() || access(beside.c_str(), F_OK) != 0) continue;
            if (void* library = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
        }
    }
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "dlopen(\"" + file + "\") failed";
    }
    return library;
}

void* Symbol(void* library, const char* name) { return dlsym(library, name); }

#endif

}  // namespace

std::optional<LibraryExports> LoadLibraryExports(const std::string& file, std::string& error) {
    void* library = Open(file, error);
    if (library == nullptr) return std::nullopt;
    LibraryExports exports;
    std::string missing;
#define VSN_EXPORT(name, ordinal)                                               \
    exports.name = reinterpret_cast<decltype(&::name)>(Symbol(library, #name)); \
    if (exports.name == nullptr) missing += (missing.empty() ? "" : ", ") + std::string(#name);
#include "exports.inc"
    if (!missing.empty()) {
        error = file + " lacks the exports " + missing;
        return std::nullopt;  // left loaded, like a library in use
    }
    return exports;
}

}  // namespace vsn::demo
