// Reads the inputs one after another in chunks of whole lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "buffer_pool.h"
#include "conversion/byte_output.h"

namespace cli {

struct InputChunk {
    std::size_t input = 0;  // index into the reader's inputs
    // Whole lines, each ending in LF, except an input's last line when the
    // input does not end in one. Never empty.
    // Or, with `linePiece`, a piece of one line longer than a chunk, without
    // LF: the line goes on in the chunks after it up to the one with
    // `lineEnds`, which may be empty; `endsInLf` tells whether the line
    // ended at an LF (left out of the piece) or at the end of the input.
    conversion::ByteOutput bytes;
    bool linePiece = false;
    bool lineEnds = false;
    bool endsInLf = false;
};

// A chunk is what one read gives (at most `chunkBytes`, less from a pipe
// that has less ready) after the unfinished line the last chunk left, cut
// after its last LF. A line that reaches `chunkBytes` without an LF is
// handed on in pieces of about that size, so that memory stays at about
// the chunk size whatever the lines. A UTF-8 byte order mark at the start of
// an input is dropped.
class ChunkReader {
public:
    // "-" is standard input; other names are opened when their turn comes.
    ChunkReader(std::vector<std::string> inputs, std::size_t chunkBytes);
    ~ChunkReader();
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    // The next chunk; nothing after the last input or once an input failed
    // to open or read, which Error() then tells.
    std::optional<InputChunk> Next();
    const std::string& Error() const { return error_; }
    const std::string& InputName(std::size_t input) const { return inputs_[input]; }
    // Takes back a chunk's bytes once they are done with, for a later chunk
    // to be read into; any thread may give them.
    void Recycle(conversion::ByteOutput bytes) { spare_.Give(std::move(bytes)); }

private:
    bool OpenNextInput();
    void CloseInput();
    // Appends what one read gives, up to a chunk; false on a read error.
    // Sets atEnd_.
    bool ReadMore();
    void DropByteOrderMark();
    // The next chunk from the bytes read so far, if they make one.
    std::optional<InputChunk> TakeReady();
    // Hands on pending_'s first `size` bytes, as lines or as a piece of a
    // line, and keeps those after `next`.
    InputChunk Take(std::size_t size, std::size_t next);

    std::vector<std::string> inputs_;
    std::size_t chunkBytes_;
    std::size_t nextInput_ = 0;
    std::size_t input_ = 0;
    int fd_ = -1;
    bool atEnd_ = false;
    bool atInputStart_ = false;
    conversion::ByteOutput pending_;  // bytes read past the last chunk's last LF
    BufferPool<conversion::ByteOutput> spare_;
    std::size_t searched_ = 0;  // bytes of pending_ known to hold no LF
    bool inLongLine_ = false;   // pending_ holds the rest of a line longer than a chunk
    std::string error_;
};

}  // namespace cli
