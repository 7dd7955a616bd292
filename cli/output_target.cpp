#include "output_target.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace cli {
namespace {

// The temporary file of the run, for the signal handler below, which may
// only make async-signal-safe calls. Empty when there is none.
char temporaryPathForSignals[PATH_MAX];

// Ctrl-C or a kill while OUT is being written: remove the temporary file,
// then end by the signal as before.
void RemoveTemporaryFileAndEnd(int signal) {
    if (temporaryPathForSignals[0] != '\0') ::unlink(temporaryPathForSignals);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void RemoveTemporaryFileOnSignals(const std::string& path) {
    if (path.size() >= sizeof temporaryPathForSignals) return;
    std::memcpy(temporaryPathForSignals, path.c_str(), path.size() + 1);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        // A signal that the caller ignores stays ignored.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            ::signal(signal, RemoveTemporaryFileAndEnd);
    }
}

void ForgetTemporaryFile() { temporaryPathForSignals[0] = '\0'; }

}  // namespace

OutputTarget::OutputTarget() : fd_(STDOUT_FILENO), name_("standard output") {}

OutputTarget::OutputTarget(OutputTarget&& other) noexcept
    : fd_(other.fd_), name_(std::move(other.name_)), temporaryPath_(std::move(other.temporaryPath_)) {
    other.fd_ = -1;
    other.temporaryPath_.clear();
}

OutputTarget::~OutputTarget() {
    if (fd_ > STDOUT_FILENO) ::close(fd_);
    if (!temporaryPath_.empty()) {
        ForgetTemporaryFile();
        ::unlink(temporaryPath_.c_str());
    }
}

std::optional<OutputTarget> OutputTarget::OpenFile(const std::string& path, std::string& error) {
    OutputTarget target;
    target.name_ = path;
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        target.fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (target.fd_ < 0) {
            error = path + ": " + std::strerror(errno);
            return std::nullopt;
        }
        return target;
    }

    // The temporary file goes beside OUT, so that the rename stays on one
    // file system and replaces OUT in one step.
    const std::filesystem::path out(path);
    const std::filesystem::path folder = out.has_parent_path() ? out.parent_path() : std::filesystem::path(".");
    std::string hiddenName = ".";
    hiddenName += out.filename().string();
    hiddenName += ".quillbeck-XXXXXX";
    std::string pattern = (folder / hiddenName).string();
    // Ctrl-C and kills wait while the file is created and registered for
    // removal: one arriving in between would otherwise leave the file behind.
    sigset_t endingSignals;
    sigset_t previousMask;
    ::sigemptyset(&endingSignals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaddset(&endingSignals, signal);
    ::pthread_sigmask(SIG_BLOCK, &endingSignals, &previousMask);
    target.fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    const int createError = errno;
    if (target.fd_ >= 0) {
        target.temporaryPath_ = pattern;
        RemoveTemporaryFileOnSignals(pattern);
    }
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    if (target.fd_ < 0) {
        error = path + ": cannot create a file in " + folder.string() + ": " + std::strerror(createError);
        return std::nullopt;
    }
    // The new file gets OUT's permissions, or those of a newly created file.
    mode_t mode = existing.st_mode & 07777;
    if (!exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(target.fd_, mode);
    return target;
}

bool OutputTarget::Commit(std::string& error) {
    if (fd_ <= STDOUT_FILENO) return true;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        error = name_ + ": write error: " + std::strerror(errno);
        return false;
    }
    if (!temporaryPath_.empty() && ::rename(temporaryPath_.c_str(), name_.c_str()) != 0) {
        error = name_ + ": " + std::strerror(errno);
        return false;
    }
    ForgetTemporaryFile();
    temporaryPath_.clear();
    return true;
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace cli
