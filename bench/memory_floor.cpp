// The least that any line converter of files does, as a floor to set the
// command line's time against: read the input in the command line's chunks,
// copy as many bytes as the conversion gives for each chunk into an output
// buffer, and write that, on one thread. Nothing is converted.
//   memory_floor IN OUT_BYTES OUT
// OUT_BYTES is the size of the converted file; each chunk gives its share of
// it, so that the floor writes exactly as many bytes as the conversion.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/stream_conversion.h"

namespace {

bool WriteAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: memory_floor IN OUT_BYTES OUT\n");
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY);
    if (in < 0) {
        std::perror(argv[1]);
        return 1;
    }
    const off_t inBytes = ::lseek(in, 0, SEEK_END);
    ::lseek(in, 0, SEEK_SET);
    const auto outBytes = static_cast<double>(std::strtoull(argv[2], nullptr, 10));
    const int out = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
        std::perror(argv[3]);
        return 1;
    }
    const double scale = inBytes > 0 ? outBytes / static_cast<double>(inBytes) : 0;
    std::vector<char> chunk(cli::kDefaultChunkBytes);
    std::vector<char> output;
    std::size_t readSoFar = 0, writtenSoFar = 0;
    for (;;) {
        const ssize_t n = ::read(in, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::perror(argv[1]);
            return 1;
        }
        if (n == 0) break;
        readSoFar += static_cast<std::size_t>(n);
        // This chunk's share of the output, so that the shares add up to OUT_BYTES.
        const auto until = static_cast<std::size_t>(static_cast<double>(readSoFar) * scale + 0.5);
        const std::size_t size = until - writtenSoFar;
        output.resize(size);
        for (std::size_t at = 0; at < size; at += static_cast<std::size_t>(n)) {
            std::memcpy(output.data() + at, chunk.data(), std::min(size - at, static_cast<std::size_t>(n)));
        }
        if (!WriteAll(out, output.data(), size)) {
            std::perror(argv[3]);
            return 1;
        }
        writtenSoFar = until;
    }
    if (::close(out) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
