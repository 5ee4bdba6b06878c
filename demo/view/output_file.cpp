#include "demo/view/output_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "text/escaped_text.h"

namespace vsn::demo {

namespace {

constexpr const char* kStandardOutputName = "standard output";

// What tells two names of one file apart (see output_file.h).
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
#ifdef _WIN32
    std::wstring name;  // not empty: a file not there yet, with this name in the folder above
#else
    std::string name;
#endif
};

// Where the folder part of a path ends: after its last separator, 0 when it has none.
std::size_t FolderLength(const std::string& path) {
#ifdef _WIN32
    const std::size_t separator = path.find_last_of("/\\:");
#else
    const std::size_t separator = path.find_last_of('/');
#endif
    return separator == std::string::npos ? 0 : separator + 1;
}

// The last part of a path when it can name a file, else empty.
std::string FileNamePart(const std::string& path) {
    const std::string name = path.substr(FolderLength(path));
    return name == "." || name == ".." ? std::string() : name;
}

// The folder part of a path, "." for none.
std::string FolderPart(const std::string& path) {
    const std::size_t length = FolderLength(path);
    return length == 0 ? std::string(".") : path.substr(0, length);
}

// The counter and the process in a temporary file's name.
std::string TemporarySuffix() {
    static int made = 0;
#ifdef _WIN32
    const unsigned long process = GetCurrentProcessId();
#else
    const unsigned long process = static_cast<unsigned long>(getpid());
#endif
    return ".partial-" + std::to_string(process) + "-" + std::to_string(++made);
}

#ifdef _WIN32

// A handle, closed when it goes.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid()) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// A name in the ANSI code page, as the C run time's narrow functions take it, in UTF-16.
std::wstring Widen(const std::string& text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// A look at what a name leads to, with no access asked: nothing is opened that could block
// (a FIFO under Wine) or change.
Handle Look(const std::wstring& path) {
    return Handle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// The identity of what `handle` leads to when it is a file or a folder on a disk.
std::optional<FileIdentity> IdentityOf(HANDLE handle, bool folder) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(handle) != FILE_TYPE_DISK || GetFileInformationByHandle(handle, &information) == 0) return {};
    if (((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) return {};
    FileIdentity identity;
    identity.volume = information.dwVolumeSerialNumber;
    identity.file = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    return identity;
}

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
    if (const Handle file = Look(Widen(path)); file.valid()) return IdentityOf(file.get(), false);
    const std::string name = FileNamePart(path);
    if (name.empty()) return {};
    const Handle folder = Look(Widen(FolderPart(path)));
    if (!folder.valid()) return {};
    std::optional<FileIdentity> identity = IdentityOf(folder.get(), true);
    if (identity) identity->name = Widen(name);
    return identity;
}

std::optional<FileIdentity> IdentityOfStream(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (std::optional<FileIdentity> identity = IdentityOf(handle, false)) return identity;
    // A handle opened for writing only may not tell; one opened again to read its attributes
    // does (under Wine a handle inherited from a Unix file does neither).
    const Handle reopened(
        ReOpenFile(handle, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
    return reopened.valid() ? IdentityOf(reopened.get(), false) : std::nullopt;
}

// Names in a folder, as Windows compares them: without regard to case.
bool SameName(const std::wstring& one, const std::wstring& other) {
    return CompareStringOrdinal(one.data(), static_cast<int>(one.size()), other.data(), static_cast<int>(other.size()),
                                TRUE) == CSTR_EQUAL;
}

// The system's text of an error code, on one line.
std::string SystemText(DWORD code) {
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ' ||
                          text[length - 1] == '.')) {
        --length;
    }
    return length > 0 ? std::string(text, length) : "error " + std::to_string(code);
}

void RemoveFile(const std::wstring& path) { DeleteFileW(path.c_str()); }

// Puts `from` in the place of `to`, replacing it; the system's reason when it cannot.
std::string Replace(const std::wstring& from, const std::wstring& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return {};
    return SystemText(GetLastError());
}

#else

std::optional<FileIdentity> IdentityOfStatus(const struct stat& status) {
    FileIdentity identity;
    identity.volume = static_cast<std::uint64_t>(status.st_dev);
    identity.file = static_cast<std::uint64_t>(status.st_ino);
    return identity;
}

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) return S_ISREG(status.st_mode) ? IdentityOfStatus(status) : std::nullopt;
    const std::string name = FileNamePart(path);
    if (errno != ENOENT || name.empty() || stat(FolderPart(path).c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return {};
    }
    std::optional<FileIdentity> identity = IdentityOfStatus(status);
    identity->name = name;
    return identity;
}

std::optional<FileIdentity> IdentityOfStream(std::FILE* stream) {
    struct stat status {};
    if (fstat(fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) return {};
    return IdentityOfStatus(status);
}

bool SameName(const std::string& one, const std::string& other) { return one == other; }

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

std::string Replace(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return {};
    return std::strerror(errno);
}

#endif

bool SameFile(const FileIdentity& one, const FileIdentity& other) {
    return one.volume == other.volume && one.file == other.file && SameName(one.name, other.name);
}

std::string CannotOpen(const std::string& path, const std::string& why) {
    return "cannot open " + path + " for writing: " + why;
}

std::string Named(const NamedFile& file) { return std::string(file.option) + " " + text::Escaped(file.path); }

}  // namespace

std::string FileCollision(const NamedFile& input, const std::vector<NamedFile>& outputs) {
    const std::optional<FileIdentity> trace = input.path.empty() ? std::nullopt : IdentityOfPath(input.path);
    const struct {
        std::FILE* stream;
        const char* name;
    } streams[] = {{stdout, kStandardOutputName}, {stderr, "standard error"}};
    std::vector<std::pair<const NamedFile*, FileIdentity>> earlier;
    for (const NamedFile& output : outputs) {
        if (output.path.empty() || output.path == "-") continue;
        const std::optional<FileIdentity> identity = IdentityOfPath(output.path);
        if (!identity) continue;  // a device, or a folder that is not there: nothing to overwrite
        if (trace && SameFile(*identity, *trace)) {
            return Named(output) + " and " + Named(input) + " are the same file: the trace would be overwritten";
        }
        for (const auto& [other, otherIdentity] : earlier) {
            if (SameFile(*identity, otherIdentity)) {
                return Named(*other) + " and " + Named(output) + " are the same file: one would overwrite the other";
            }
        }
        for (const auto& stream : streams) {
            const std::optional<FileIdentity> written = IdentityOfStream(stream.stream);
            if (written && SameFile(*identity, *written)) {
                return Named(output) + " is the file " + stream.name + " goes to: one would overwrite the other";
            }
        }
        earlier.emplace_back(&output, *identity);
    }
    return {};
}

OutputFile::~OutputFile() {
    if (file_ != nullptr && owned_) std::fclose(file_);
    RemoveTemporary();
}

bool OutputFile::Open(const std::string& path, std::string& error) {
    if (path == "-") {
        file_ = stdout;
        name_ = kStandardOutputName;
        return true;
    }
    name_ = path;
    owned_ = true;
    if (!OpenTemporary(path, error)) return false;
    if (file_ != nullptr) return true;
    // Not a regular file: written as it is.
    errno = 0;
#ifdef _WIN32
    file_ = _wfopen(Widen(path).c_str(), L"wb");
#else
    file_ = std::fopen(path.c_str(), "wb");
#endif
    if (file_ == nullptr) error = CannotOpen(path, std::strerror(errno != 0 ? errno : EIO));
    return file_ != nullptr;
}

#ifdef _WIN32

bool OutputFile::OpenTemporary(const std::string& path, std::string& error) {
    const std::wstring wide = Widen(path);
    target_ = wide;
    if (const Handle existing = Look(wide); existing.valid()) {
        if (!IdentityOf(existing.get(), false)) return true;  // not a file on a disk: in place
        std::wstring final(32768, L'\0');
        const DWORD length = GetFinalPathNameByHandleW(existing.get(), final.data(), static_cast<DWORD>(final.size()),
                                                       FILE_NAME_NORMALIZED);
        if (length > 0 && length < final.size()) target_ = final.substr(0, length);
    }
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temporary_ = target_ + Widen(TemporarySuffix());
        created = CreateFileW(temporary_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (created == INVALID_HANDLE_VALUE) {
        error = CannotOpen(path, SystemText(GetLastError()));
        temporary_.clear();
        return false;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(created), _O_WRONLY | _O_BINARY);
    if (descriptor == -1) CloseHandle(created);
    file_ = descriptor == -1 ? nullptr : _fdopen(descriptor, "wb");
    if (file_ == nullptr) {
        if (descriptor != -1) _close(descriptor);
        error = CannotOpen(path, std::strerror(errno != 0 ? errno : EIO));
        RemoveTemporary();
        return false;
    }
    return true;
}

#else

bool OutputFile::OpenTemporary(const std::string& path, std::string& error) {
    target_ = path;
    struct stat status {};
    const bool exists = stat(path.c_str(), &status) == 0;
    if (exists) {
        if (!S_ISREG(status.st_mode)) return true;  // a device, a FIFO, a folder: in place
        // Beside the file a link leads to, so that the link stays and the file is replaced.
        if (char* const resolved = realpath(path.c_str(), nullptr)) {
            target_ = resolved;
            std::free(resolved);
        }
    }
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary_ = target_ + TemporarySuffix();
        descriptor = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) break;
    }
    if (descriptor < 0) {
        error = CannotOpen(path, std::strerror(errno));
        temporary_.clear();
        return false;
    }
    // A file replaced keeps its permissions; a new one has the umask's, as fopen would give it.
    if (exists) fchmod(descriptor, status.st_mode & 07777);
    file_ = fdopen(descriptor, "wb");
    if (file_ == nullptr) {
        error = CannotOpen(path, std::strerror(errno));
        close(descriptor);
        RemoveTemporary();
        return false;
    }
    return true;
}

#endif

void OutputFile::RemoveTemporary() {
    if (!temporary_.empty()) RemoveFile(temporary_);
    temporary_.clear();
}

bool OutputFile::Commit(std::string& error) {
    if (temporary_.empty()) return true;
    const std::string why = Replace(temporary_, target_);
    if (!why.empty()) {
        error = "cannot put " + name_ + " in place: " + why;
        return false;
    }
    temporary_.clear();
    return true;
}

WriteFailure OutputFile::Finish() {
    std::FILE* const file = std::exchange(file_, nullptr);
    if (file == nullptr) return {};
    WriteFailure failure;
    errno = 0;
    if (std::fflush(file) != 0) {
        failure = LastWriteFailure();
    } else if (std::ferror(file) != 0) {
        failure.error = EIO;
    }
    if (owned_ && std::fclose(file) != 0) KeepFirst(failure, LastWriteFailure());
    return failure;
}

}  // namespace vsn::demo
