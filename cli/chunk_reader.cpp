#include "chunk_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <string_view>

namespace cli {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

ChunkReader::ChunkReader(std::vector<std::string> inputs, std::size_t chunkBytes)
    : inputs_(std::move(inputs)), chunkBytes_(chunkBytes == 0 ? 1 : chunkBytes) {}

ChunkReader::~ChunkReader() { CloseInput(); }

bool ChunkReader::OpenNextInput() {
    if (nextInput_ >= inputs_.size()) return false;
    input_ = nextInput_++;
    const std::string& name = inputs_[input_];
    fd_ = name == "-" ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = name + ": " + std::strerror(errno);
        return false;
    }
    atEnd_ = false;
    atInputStart_ = true;
    pending_.SetSize(0);
    return true;
}

void ChunkReader::CloseInput() {
    if (fd_ >= 0 && inputs_[input_] != "-") ::close(fd_);
    fd_ = -1;
}

bool ChunkReader::ReadMore() {
    const std::size_t old = pending_.Size();
    pending_.Reserve(old + chunkBytes_);
    // One read: a short one (a pipe's lines as they come) is used as it is,
    // rather than waiting for a full chunk.
    ssize_t n = 0;
    do {
        n = ::read(fd_, pending_.Data() + old, chunkBytes_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        error_ = (inputs_[input_] == "-" ? std::string("standard input") : inputs_[input_]) +
                 ": read error: " + std::strerror(errno);
        return false;
    }
    atEnd_ = n == 0;
    pending_.SetSize(old + static_cast<std::size_t>(n));
    return true;
}

void ChunkReader::DropByteOrderMark() {
    const std::size_t seen = std::min(pending_.Size(), kByteOrderMark.size());
    if (pending_.View().substr(0, seen) != kByteOrderMark.substr(0, seen)) {
        atInputStart_ = false;  // not a mark
    } else if (seen == kByteOrderMark.size()) {
        pending_.DropFront(kByteOrderMark.size());
        atInputStart_ = false;
    } else if (atEnd_) {
        atInputStart_ = false;  // a partial mark at the end is text (invalid UTF-8)
    }
}

std::optional<InputChunk> ChunkReader::Next() {
    while (true) {
        if (fd_ < 0 && !OpenNextInput()) return std::nullopt;
        while (!atEnd_) {
            // pending_ holds no LF before searchFrom: the rest of a line.
            std::size_t searchFrom = pending_.Size();
            if (!ReadMore()) {
                CloseInput();
                return std::nullopt;
            }
            if (atInputStart_) {
                DropByteOrderMark();
                searchFrom = 0;
                if (atInputStart_) continue;  // too few bytes yet to tell a mark
            }
            const void* lastLf = ::memrchr(pending_.Data() + searchFrom, '\n', pending_.Size() - searchFrom);
            if (lastLf != nullptr && !atEnd_) {
                const std::size_t cut = static_cast<std::size_t>(static_cast<const char*>(lastLf) - pending_.Data()) + 1;
                // The chunk takes the buffer; only the rest of a line is copied.
                InputChunk chunk{input_, std::move(pending_)};
                const std::string_view rest = chunk.bytes.View().substr(cut);
                pending_.Reserve(rest.size() + chunkBytes_);
                pending_.Append(rest);
                chunk.bytes.SetSize(cut);
                return chunk;
            }
        }
        // The input ended: what is left are its last lines.
        CloseInput();
        if (!pending_.Empty()) {
            InputChunk chunk{input_, std::move(pending_)};
            return chunk;
        }
    }
}

}  // namespace cli
