#include "demo/host/library_exports.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace vsn::demo {

namespace {

#ifdef _WIN32

// A bare name is looked for in the demo's folder, then in System32; a path names the file, whose
// own folder then comes first for its dependencies. Neither way searches the current directory,
// where anyone may have put a DLL of the library's name.
constexpr DWORD kBesideTheDemo = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
constexpr DWORD kTheFileNamed = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

// `text`, in the ANSI code page as the command line comes, in UTF-16; empty when it does not convert.
std::wstring Wide(const std::string& text) {
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length) != length) return {};
    return wide;
}

// `path` made absolute against the current directory: LoadLibraryExW would look for a relative
// path in its search folders instead. Empty when it cannot be.
std::wstring FullPath(const std::wstring& path) {
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return {};
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return {};
    full.resize(written);
    return full;
}

void* Open(const std::string& file, std::string& error) {
    const bool bare = file.find_first_of("/\\:") == std::string::npos;
    std::wstring name = Wide(file);
    if (!bare && !name.empty()) name = FullPath(name);
    HMODULE module = nullptr;
    if (!name.empty()) module = LoadLibraryExW(name.c_str(), nullptr, bare ? kBesideTheDemo : kTheFileNamed);
    if (module == nullptr) {
        error = "LoadLibraryExW(\"" + file + "\")" + (bare ? " beside the demo and in System32" : "") +
                " failed with error " + std::to_string(GetLastError());
    }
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

void RestrictLibrarySearch() {
#ifdef _WIN32
    // Fails only on a Windows 7 without its 2011 loader update; the library's own load then
    // fails on its search flags, and says so.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
#endif
}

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
