// Where the results go: standard output, or a file OUT that is replaced
// only when the whole run succeeded.
#pragma once

#include <optional>
#include <string>

namespace cli {

class OutputTarget {
public:
    // Standard output.
    OutputTarget();
    // A temporary file beside `path`, renamed over it by Commit(). A path
    // that exists and is no regular file (a device, a FIFO) is written
    // directly. Nothing and `error` set when the file cannot be made.
    static std::optional<OutputTarget> OpenFile(const std::string& path, std::string& error);

    OutputTarget(OutputTarget&& other) noexcept;
    OutputTarget& operator=(OutputTarget&&) = delete;
    // Removes the temporary file unless Commit() succeeded.
    ~OutputTarget();

    int Descriptor() const { return fd_; }
    // The name messages use: the file, or "standard output".
    const std::string& Name() const { return name_; }

    // Closes the file and puts it in place; false and `error` set on failure.
    bool Commit(std::string& error);

private:
    int fd_;
    std::string name_;
    std::string temporaryPath_;  // empty when writing in place
};

// Writes all of `bytes`, resuming after signals and short writes; false and
// errno set on failure.
bool WriteAll(int fd, const char* bytes, std::size_t size);

}  // namespace cli
