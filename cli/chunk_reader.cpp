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

// Enough spare buffers for the chunks that a few threads have in flight;
// one that a long line made larger than a few chunks is let go.
constexpr std::size_t kSpareBuffers = 16;
constexpr std::size_t kLargestSpare = 4;

}  // namespace

ChunkReader::ChunkReader(std::vector<std::string> inputs, std::size_t chunkBytes)
    : inputs_(std::move(inputs)),
      chunkBytes_(chunkBytes == 0 ? 1 : chunkBytes),
      spare_(kSpareBuffers, kLargestSpare * chunkBytes_) {}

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
    pending_.Clear();
    searched_ = 0;
    inLongLine_ = false;
    return true;
}

void ChunkReader::CloseInput() {
    if (fd_ >= 0 && inputs_[input_] != "-") ::close(fd_);
    fd_ = -1;
}

bool ChunkReader::ReadMore() {
    char* const room = pending_.Extend(chunkBytes_);
    // One read: a short one (a pipe's lines as they come) is used as it is,
    // rather than waiting for a full chunk.
    ssize_t n = 0;
    do {
        n = ::read(fd_, room, chunkBytes_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        error_ = (inputs_[input_] == "-" ? std::string("standard input") : inputs_[input_]) +
                 ": read error: " + std::strerror(errno);
        return false;
    }
    atEnd_ = n == 0;
    pending_.Commit(room + n);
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

InputChunk ChunkReader::Take(std::size_t size, std::size_t next) {
    // The chunk takes the buffer; only what follows is copied.
    InputChunk chunk{input_, std::move(pending_)};
    const std::string_view rest = chunk.bytes.View().substr(next);
    pending_ = spare_.Take();
    pending_.Reserve(rest.size() + chunkBytes_);
    pending_.Append(rest);
    chunk.bytes.Truncate(size);
    return chunk;
}

std::optional<InputChunk> ChunkReader::TakeReady() {
    if (inLongLine_) {
        const void* const lf = std::memchr(pending_.Data(), '\n', pending_.Size());
        if (lf != nullptr) {
            const auto at = static_cast<std::size_t>(static_cast<const char*>(lf) - pending_.Data());
            InputChunk piece = Take(at, at + 1);
            piece.linePiece = piece.lineEnds = piece.endsInLf = true;
            inLongLine_ = false;
            searched_ = 0;  // the rest may hold whole lines
            return piece;
        }
        if (pending_.Size() < chunkBytes_) return std::nullopt;
        InputChunk piece = Take(pending_.Size(), pending_.Size());
        piece.linePiece = true;
        return piece;
    }
    const void* const lastLf = ::memrchr(pending_.Data() + searched_, '\n', pending_.Size() - searched_);
    if (lastLf != nullptr) {
        const auto cut = static_cast<std::size_t>(static_cast<const char*>(lastLf) - pending_.Data()) + 1;
        InputChunk chunk = Take(cut, cut);
        searched_ = pending_.Size();
        return chunk;
    }
    searched_ = pending_.Size();
    if (pending_.Size() < chunkBytes_) return std::nullopt;
    // A line as long as a chunk so far: it goes on in pieces.
    inLongLine_ = true;
    InputChunk piece = Take(pending_.Size(), pending_.Size());
    piece.linePiece = true;
    searched_ = 0;
    return piece;
}

std::optional<InputChunk> ChunkReader::Next() {
    while (true) {
        if (fd_ < 0 && !OpenNextInput()) return std::nullopt;
        while (true) {
            if (!atInputStart_) {
                if (auto chunk = TakeReady()) return chunk;
            }
            if (atEnd_) break;
            if (!ReadMore()) {
                CloseInput();
                return std::nullopt;
            }
            if (atInputStart_) DropByteOrderMark();
        }
        // The input ended: what is left is its last line, or the end of a
        // long one.
        CloseInput();
        if (inLongLine_) {
            inLongLine_ = false;
            InputChunk piece = Take(pending_.Size(), pending_.Size());
            piece.linePiece = piece.lineEnds = true;
            return piece;
        }
        if (!pending_.Empty()) return Take(pending_.Size(), pending_.Size());
    }
}

}  // namespace cli
