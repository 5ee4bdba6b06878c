// The built library loaded by file name at run time, as a host loads it.
#pragma once

#include <string>

namespace vsn::testing {

class LoadedLibrary {
public:
    explicit LoadedLibrary(const char* file);
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }
    void* Symbol(const char* name) const;
    // Windows only: the export with this ordinal; null elsewhere.
    void* Ordinal(unsigned ordinal) const;

    template <typename Fn>
    Fn Get(const char* name) const {
        return reinterpret_cast<Fn>(Symbol(name));
    }

private:
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace vsn::testing
