#include "standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace cli {
namespace {

bool closedAtStart[3] = {false, false, false};

}  // namespace

void OpenClosedStandardDescriptors() {
    // open() takes the lowest free number, so going up fills them in order.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int opposite = fd == STDIN_FILENO ? O_WRONLY : O_RDONLY;
        const int opened = ::open("/dev/null", opposite);
        // Not the number asked for: a lower one was closed too and could
        // not be filled; leave it, there is nothing better to do.
        if (opened >= 0 && opened != fd) ::close(opened);
        closedAtStart[fd] = opened == fd;
    }
}

bool WasClosedAtStart(int fd) { return fd >= 0 && fd < 3 && closedAtStart[fd]; }

}  // namespace cli
