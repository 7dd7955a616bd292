#include "output_target.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "removal_on_signals.h"
#include "standard_descriptors.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// What the temporary file's name adds to OUT's: a leading dot and
// ".quillbeck-XXXXXX".
constexpr std::string_view kTemporarySuffix = ".quillbeck-XXXXXX";

// The file that `path` names once symbolic links are followed: the link's
// target, which need not exist yet. Nothing and errno set on a loop.
std::optional<std::string> FollowLinks(const std::string& path) {
    std::string current = path;
    for (int hops = 0;; ++hops) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        if (hops == 40) {  // as the kernel's own limit on a path's links
            errno = ELOOP;
            return std::nullopt;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
        if (length < 0) return std::nullopt;
        if (static_cast<std::size_t>(length) == sizeof target) {
            errno = ENAMETOOLONG;
            return std::nullopt;
        }
        const fs::path link(std::string(target, static_cast<std::size_t>(length)));
        // A relative target is relative to the folder that holds the link.
        current = link.is_absolute() ? link.string() : (fs::path(current).parent_path() / link).string();
    }
}

// ".NAME.quillbeck-XXXXXX", with NAME cut short where the whole would pass
// the folder's limit on a name; the cut does not split a UTF-8 sequence.
std::string TemporaryName(const std::string& folder, std::string name) {
    long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    const std::size_t room = static_cast<std::size_t>(limit) - 1 - kTemporarySuffix.size();
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return "." + name + std::string(kTemporarySuffix);
}

bool IsStandardOutput(const struct stat& file) {
    struct stat output {};
    return ::fstat(STDOUT_FILENO, &output) == 0 && output.st_dev == file.st_dev && output.st_ino == file.st_ino;
}

// The descriptor that /dev/stdin, /dev/stdout, /dev/stderr or /dev/fd/N
// names. Opening such a name would open the file behind the descriptor
// anew and, for a file, replace or overwrite it from its start, where the
// shell's `2>>` or `3>` meant writing after what it holds.
std::optional<int> NamedDescriptor(std::string_view path) {
    if (path == "/dev/stdin") return STDIN_FILENO;
    if (path == "/dev/stdout") return STDOUT_FILENO;
    if (path == "/dev/stderr") return STDERR_FILENO;
    if (!path.starts_with("/dev/fd/")) return std::nullopt;
    path.remove_prefix(8);
    if (path.empty() || path.size() > 9) return std::nullopt;
    int fd = 0;
    for (const char c : path) {
        if (c < '0' || c > '9') return std::nullopt;
        fd = fd * 10 + (c - '0');
    }
    return fd;
}

// A descriptor the caller opened for writing: not one closed at start that
// holds /dev/null in its place, nor one open only for reading.
bool IsOpenForWriting(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || WasClosedAtStart(fd) || (flags & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return false;
    }
    return true;
}

bool IsAmong(const struct stat& file, const std::vector<FileIdentity>& files) {
    for (const FileIdentity& other : files)
        if (other.device == file.st_dev && other.inode == file.st_ino) return true;
    return false;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OutputTarget::OutputTarget() : fd_(STDOUT_FILENO), name_("standard output") {}

OutputTarget::OutputTarget(OutputTarget&& other) noexcept
    : fd_(other.fd_),
      ownsDescriptor_(other.ownsDescriptor_),
      name_(std::move(other.name_)),
      replacedPath_(std::move(other.replacedPath_)),
      temporaryPath_(std::move(other.temporaryPath_)) {
    other.fd_ = -1;
    other.ownsDescriptor_ = false;
    other.temporaryPath_.clear();
}

OutputTarget::~OutputTarget() {
    if (ownsDescriptor_) ::close(fd_);
    if (!temporaryPath_.empty()) {
        // Removed first: a signal before the handler forgets the name then
        // finds nothing left to remove.
        ::unlink(temporaryPath_.c_str());
        ForgetFileOnSignals();
    }
}

std::optional<OutputTarget> OutputTarget::OpenFile(const std::string& path, const std::vector<FileIdentity>& inputs,
                                                   std::string& error) {
    OutputTarget target;
    target.name_ = path;
    const auto fail = [&](int code) {
        error = path + ": " + std::strerror(code);
        return std::nullopt;
    };
    if (const std::optional<int> fd = NamedDescriptor(path)) {
        if (!IsOpenForWriting(*fd)) return fail(errno);
        target.fd_ = *fd;
        return target;
    }
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) return fail(errno);
    // `-o res.txt > res.txt`: the shell has opened the file already, and
    // replacing it would leave that output empty.
    if (exists && IsStandardOutput(existing)) return target;
    if (exists && !S_ISREG(existing.st_mode)) {
        target.fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (target.fd_ < 0) return fail(errno);
        target.ownsDescriptor_ = true;
        return target;
    }
    // Whether the user may write OUT, asked of the file itself as a write
    // would, before anything is read: the rename below would replace it
    // whatever its mode or owner.
    int inPlace = -1;
    if (exists && (inPlace = ::open(path.c_str(), O_WRONLY | O_CLOEXEC)) < 0) return fail(errno);

    const std::optional<std::string> replaced = FollowLinks(path);
    if (!replaced) {
        if (inPlace >= 0) ::close(inPlace);
        return fail(errno);
    }
    target.replacedPath_ = *replaced;
    // The temporary file goes beside the replaced file, so that the rename
    // stays on one file system and replaces it in one step.
    const fs::path out(*replaced);
    const std::string folder = out.has_parent_path() ? out.parent_path().string() : std::string(".");
    std::string pattern = (fs::path(folder) / TemporaryName(folder, out.filename().string())).string();
    // Ending signals wait while the file is created and registered for
    // removal: one arriving in between would otherwise leave the file behind.
    const sigset_t endingSignals = EndingSignals();
    sigset_t previousMask;
    ::pthread_sigmask(SIG_BLOCK, &endingSignals, &previousMask);
    target.fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    const int createError = errno;
    if (target.fd_ >= 0) {
        target.ownsDescriptor_ = true;
        target.temporaryPath_ = pattern;
        RemoveFileOnSignals(pattern);
    }
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    if (target.fd_ < 0 && inPlace >= 0 && (createError == EACCES || createError == EPERM)) {
        // A file the user may write in a folder they may not: written in
        // place, as `sort -o` does, which no rename can make atomic. An
        // input read while it is overwritten would be read wrong.
        if (IsAmong(existing, inputs)) {
            ::close(inPlace);
            error = path + ": cannot be written in place while it is read (" + folder + ": " +
                    std::strerror(createError) + ")";
            return std::nullopt;
        }
        if (::ftruncate(inPlace, 0) != 0) {
            const int truncateError = errno;
            ::close(inPlace);
            return fail(truncateError);
        }
        target.fd_ = inPlace;
        target.ownsDescriptor_ = true;
        target.replacedPath_.clear();
        return target;
    }
    if (inPlace >= 0) ::close(inPlace);
    if (target.fd_ < 0) {
        error = path + ": cannot create a file in " + folder + ": " + std::strerror(createError);
        return std::nullopt;
    }
    // Only root can give a file away, but anyone may keep a group they
    // belong to; where neither works the file stays the user's own, as a
    // file they create.
    if (exists && ::fchown(target.fd_, existing.st_uid, existing.st_gid) != 0 &&
        ::fchown(target.fd_, static_cast<uid_t>(-1), existing.st_gid) != 0) {
    }
    // After the owner: a change of owner clears the set-user-ID bit.
    ::fchmod(target.fd_, exists ? existing.st_mode & 07777 : NewFileMode());
    return target;
}

bool OutputTarget::Commit(std::string& error) {
    if (!ownsDescriptor_) return true;
    ownsDescriptor_ = false;
    if (::close(fd_) != 0) {
        error = name_ + ": write error: " + std::strerror(errno);
        return false;
    }
    if (!temporaryPath_.empty()) {
        if (::rename(temporaryPath_.c_str(), replacedPath_.c_str()) != 0) {
            error = name_ + ": " + std::strerror(errno);
            return false;
        }
        ForgetFileOnSignals();
        temporaryPath_.clear();
    }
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
