// Files of a test's own in the temporary folder, named after the process so that suites run
// side by side never share one.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#ifdef _WIN32
#include "vsn/platform.h"
#else
#include <unistd.h>
#endif

namespace vsn::testing {

// This process's id, for the names of its files.
inline unsigned long ProcessNumber() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(getpid());
#endif
}

// A file holding `text`, "<stem>-<process>-<n><extension>", removed when the object goes.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& text, const std::string& stem = "vsn-trace",
                           const std::string& extension = ".csv") {
        static int files = 0;
        std::error_code failed;
        path_ = std::filesystem::temp_directory_path(failed) /
                (stem + "-" + std::to_string(ProcessNumber()) + "-" + std::to_string(++files) + extension);
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TemporaryFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

}  // namespace vsn::testing
