// The files a run writes (--csv, --plot, --raw): told apart from the trace and from each other
// before any is opened, and each under its name only once it is complete.
//
// Two names are one file when they lead to the same file once links are followed: the same
// device and inode on Linux, the same volume serial number and file index on Windows
// (GetFileInformationByHandle). A name that is no file yet is the folder it would be made in
// (the same way) and the name in it (on Windows without regard to case).
//
// Threads: an OutputFile is used by one thread at a time; the functions keep no state.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "demo/view/write_failure.h"

namespace vsn::demo {

// A file named on the command line: the option and the name, "--csv" and "run.csv".
struct NamedFile {
    const char* option;
    std::string path;
};

// The error line when two of the run's files are one: an output and `input` (the trace, when
// its path is not empty), two of `outputs`, or an output and the file that standard output or
// standard error already goes to; empty when all are apart. Standard output ("-") and empty
// names are left out.
std::string FileCollision(const NamedFile& input, const std::vector<NamedFile>& outputs);

// A file the run writes. A regular file, or one not there yet, is written to a temporary file
// beside it (beside the file a link leads to, so the link stays), which Commit renames into its
// place: a run that fails leaves no half-written file, and an earlier one as it was. Standard
// output ("-"), and a file that is not a regular one (a device such as /dev/null, a FIFO, a
// terminal), are written as they are.
class OutputFile {
public:
    OutputFile() = default;
    // Closes the file; a temporary file not put in place is removed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False with `error` set ("cannot open run.csv for writing: ...") when it cannot be made.
    bool Open(const std::string& path, std::string& error);

    std::FILE* get() const { return file_; }
    // The name the lines give it: the path, or "standard output".
    const std::string& name() const { return name_; }
    // Written where it goes as it is (standard output, a device), with nothing to put in place.
    bool inPlace() const { return temporary_.empty(); }

    // Flushes and closes it (standard output is flushed, and stays open). The failure of that
    // flush or close, or of an earlier write (without its reason: the writer kept that); none
    // when all went.
    WriteFailure Finish();
    // Puts the finished file in place of the one named; false with `error` set when it cannot.
    bool Commit(std::string& error);

private:
#ifdef _WIN32
    using NativePath = std::wstring;
#else
    using NativePath = std::string;
#endif
    bool OpenTemporary(const std::string& path, std::string& error);
    void RemoveTemporary();

    std::FILE* file_ = nullptr;
    bool owned_ = false;    // false for standard output, which is flushed but left open
    std::string name_;      // as the lines give it
    NativePath target_;     // the file that Commit replaces, links followed
    NativePath temporary_;  // empty: written in place
};

}  // namespace vsn::demo
