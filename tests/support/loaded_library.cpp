/*
 * The constructor loads the library and keeps any failure text, and the destructor unloads it, so
 * pointers obtained from Symbol or Ordinal must not be used after the object is gone.
 */
#include "support/loaded_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vsn::testing {

#ifdef _WIN32

LoadedLibrary::LoadedLibrary(const char* file) : handle_(reinterpret_cast<void*>(LoadLibraryA(file))) {
    if (handle_ == nullptr) error_ = "LoadLibraryA failed with " + std::to_string(GetLastError());
}

LoadedLibrary::~LoadedLibrary() {
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* LoadedLibrary::Symbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void* LoadedLibrary::Ordinal(unsigned ordinal) const {
    // GetProcAddress takes an ordinal in place of the name pointer, in the low 16 bits with the
    // rest zero.
    return reinterpret_cast<void*>(
        GetProcAddress(static_cast<HMODULE>(handle_), reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(ordinal))));
}

#else

// RTLD_NOW makes an unresolved function fail here, not at its first call.
LoadedLibrary::LoadedLibrary(const char* file) : handle_(dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) error_ = dlerror();
}

LoadedLibrary::~LoadedLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
}

void* LoadedLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

void* LoadedLibrary::Ordinal(unsigned) const { return nullptr; }

#endif

}  // namespace vsn::testing
