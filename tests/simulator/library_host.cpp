/*
 * Loads private copies of the sensor library for tests and collects what they report. The
 * library's log and sample callbacks append to process-wide lists under one mutex and then notify
 * one condition variable, on which the waiting functions sleep until their condition holds or time
 * runs out. The fixture loads a copy when it is constructed, then empties the lists and installs
 * the simulator in SetUp, and uninstalls it in TearDown. The lists are shared by every loaded
 * copy, so a test that starts over within a case must clear them itself.
 */
#include "library_host.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "support/journal.h"
#include "support/loaded_library.h"
#include "support/temporary_file.h"
#include "vsn/platform.h"

namespace vsn::testing {
namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
std::vector<std::string> g_lines;  // guarded
std::vector<Sample> g_samples;     // guarded
std::function<void()> g_inside;    // guarded

void OnLog(const char* line) {
    {
        std::lock_guard lock(g_mutex);
        g_lines.push_back(MaskPointers({line}).front());
    }
    // Waiters for lines and waiters for samples share this variable, so all are woken and each
    // checks its own condition again.
    g_changed.notify_all();
}

// The library's file: on Windows named only, found beside the test program, as LoadLibrary
// would find it.
std::filesystem::path LibraryFile() {
#ifdef _WIN32
    char program[MAX_PATH] = "";
    const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
    // A length of 0 means failure and a length equal to the buffer size means a truncated path;
    // both fall back to the bare file name below.
    if (length > 0 && length < sizeof program) return std::filesystem::path(program).parent_path() / VSN_LIBRARY_FILE;
#endif
    return VSN_LIBRARY_FILE;
}

}  // namespace

std::filesystem::path ScratchFolder() {
    // Removed at exit, as far as it can be: on Windows the library copies are still loaded.
    static const struct Folder {
        std::filesystem::path path;
        Folder() {
            std::error_code failed;
            path = std::filesystem::temp_directory_path(failed) / ("vsn-sim-" + std::to_string(ProcessNumber()));
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } folder;
    std::error_code failed;
    std::filesystem::create_directories(folder.path, failed);
    return folder.path;
}

FreshLibrary::FreshLibrary() {
    namespace fs = std::filesystem;
    // Numbers the copies so that each has its own path: loading a path that is already loaded
    // would return the same module, with the state an earlier case left in it.
    static std::atomic<int> copies{0};
    std::error_code failed;
    const fs::path original = LibraryFile();
    const fs::path directory = ScratchFolder();
    const fs::path file = directory / ("copy" + std::to_string(++copies) + "-" + original.filename().string());
    fs::copy_file(original, file, fs::copy_options::overwrite_existing, failed);
    if (failed) {
        error_ = "cannot copy " + original.string() + " to " + file.string() + ": " + failed.message();
        return;
    }
    // Never unloaded (see the class comment), and reachable from here for the life of the process.
    static auto* const loaded = new std::vector<const LoadedLibrary*>();
    const auto* library = new LoadedLibrary(file.string().c_str());
    loaded->push_back(library);
#ifndef _WIN32
    fs::remove(file, failed);  // the mapping stays
#endif
    if (!library->loaded()) {
        error_ = "cannot load " + file.string() + ": " + library->error();
        return;
    }
// For HostInit this becomes exports_.HostInit = library->Get<decltype(&::HostInit)>("HostInit"),
// so the pointer's type comes from the library's header and its address from this copy.
#define VSN_EXPORT(name, ordinal) exports_.name = library->Get<decltype(&::name)>(#name);
#include "exports.inc"
    exports_.LoggerSetCallback(OnLog);
}

std::vector<std::string> LogLines() {
    std::lock_guard lock(g_mutex);
    return g_lines;
}

void ClearLog() {
    std::lock_guard lock(g_mutex);
    g_lines.clear();
}

bool WaitForLine(const std::string& line, std::chrono::milliseconds timeout) {
    std::unique_lock lock(g_mutex);
    // The condition is checked before the first sleep, so a line logged earlier counts and a
    // timeout of 0 merely asks whether it is there.
    return g_changed.wait_for(lock, timeout, [&] {
        for (const std::string& written : g_lines)
            if (written == line) return true;
        return false;
    });
}

void SampleFn(float x, float y, float z) {
    std::function<void()> inside;
    {
        std::lock_guard lock(g_mutex);
        g_samples.push_back({x, y, z, std::chrono::steady_clock::now()});
        // Taking the function out under the lock makes it run once, even if it causes another
        // sample and so re-enters SampleFn.
        inside.swap(g_inside);
    }
    g_changed.notify_all();
    // Called with the mutex released, because the function may read the lists or make the library
    // log, and either would lock the mutex again on this thread.
    if (inside) inside();
}

std::vector<Sample> Samples() {
    std::lock_guard lock(g_mutex);
    return g_samples;
}

void ClearSamples() {
    std::lock_guard lock(g_mutex);
    g_samples.clear();
    // A function still waiting may refer to locals of a test that has ended, so it goes with the
    // samples.
    g_inside = nullptr;
}

bool WaitForSamples(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(g_mutex);
    return g_changed.wait_for(lock, timeout, [&] { return g_samples.size() >= count; });
}

void RunInsideNextSample(std::function<void()> inside) {
    std::lock_guard lock(g_mutex);
    g_inside = std::move(inside);
}

std::string StatusText(std::int32_t status) {
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(status), 0x0400, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string result;
    if (length != 0 && text != nullptr) {
        result.assign(text, length);
        while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
    } else {
        char fallback[32];
        // The step through uint32_t keeps a negative status at eight digits where long has 64
        // bits: kInjected gives 0x80FF0001, without leading Fs.
        std::snprintf(fallback, sizeof fallback, "Unknown error 0x%lX",
                      static_cast<unsigned long>(static_cast<std::uint32_t>(status)));
        result = fallback;
    }
    if (text != nullptr) LocalFree(text);
    return result;
}

VsnSimAccelerometer Accelerometer(const char* name, std::int32_t state, std::int32_t permission) {
    VsnSimAccelerometer sensor{};
    sensor.size = sizeof sensor;
    sensor.name = name;
    sensor.vendor = "Vexa Labs";
    sensor.model = "VX-9";
    sensor.minIntervalMs = 16;
    sensor.state = state;
    sensor.permission = permission;
    return sensor;
}

void SimulatorCase::SetUp() {
    ClearLog();
    ClearSamples();
    ASSERT_EQ(VsnSimInstall(), 1);
    ASSERT_EQ(library_.error(), "");
}

void SimulatorCase::TearDown() {
    VsnSimUninstall();
    ClearSamples();
}

const FreshLibrary& SimulatorCase::LibraryForRow(std::size_t index, std::optional<FreshLibrary>& fresh) {
    if (index > 0) {
        VsnSimUninstall();
        EXPECT_EQ(VsnSimInstall(), 1);
        // Replaces the previous row's FreshLibrary object, though the copy that object loaded
        // stays in the process.
        fresh.emplace();
    }
    ClearLog();
    return index == 0 ? library_ : *fresh;
}

std::int32_t SimulatorCase::Add(const VsnSimAccelerometer& sensor) {
    const std::int32_t id = VsnSimAddAccelerometer(&sensor);
    EXPECT_NE(id, 0);
    return id;
}

std::int32_t SimulatorCase::SetUpTheLibrary() {
    if (library_->HostInit() != 1) return 0;
    return library_->HostSetupAccelerometer(SampleFn);
}

bool SimulatorCase::Logged(const std::string& line) { return WaitForLine(line, std::chrono::milliseconds(0)); }

}  // namespace vsn::testing
