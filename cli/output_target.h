// Where the results go: standard output, or a file OUT that is replaced
// only when the whole run succeeded.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// A file by its device and inode, whatever name it was reached by.
struct FileIdentity {
    dev_t device;
    ino_t inode;
};

class OutputTarget {
public:
    // Standard output.
    OutputTarget();
    // A temporary file beside OUT, renamed over it by Commit(). When OUT is
    // a symbolic link, the file it leads to is replaced and the link stays;
    // a hard link's other names keep the file as it was. The new file keeps
    // OUT's owner, group and mode; a new OUT gets the mode the umask gives.
    // An OUT the user may not write is refused before anything else. One in
    // a folder the user may not write is written in place instead (emptied
    // first), unless it is one of `inputs`. /dev/stdin, /dev/stdout,
    // /dev/stderr and /dev/fd/N are written through that descriptor. An OUT
    // that is no regular file (a terminal, a pipe, /dev/null) is written
    // directly, and one that is the file standard output writes to is
    // written through standard output. Nothing and `error` set when OUT
    // cannot be written.
    static std::optional<OutputTarget> OpenFile(const std::string& path, const std::vector<FileIdentity>& inputs,
                                                std::string& error);

    OutputTarget(OutputTarget&& other) noexcept;
    OutputTarget& operator=(OutputTarget&&) = delete;
    // Removes the temporary file unless Commit() succeeded.
    ~OutputTarget();

    int Descriptor() const { return fd_; }
    // The name messages use: OUT as given, or "standard output".
    const std::string& Name() const { return name_; }

    // Closes the file and puts it in place; false and `error` set on failure.
    bool Commit(std::string& error);

private:
    int fd_;
    bool ownsDescriptor_ = false;  // false for standard output
    std::string name_;
    std::string replacedPath_;   // the file the rename replaces
    std::string temporaryPath_;  // empty when writing directly
};

// Writes all of `bytes`, resuming after signals and short writes; false and
// errno set on failure.
bool WriteAll(int fd, const char* bytes, std::size_t size);

}  // namespace cli
