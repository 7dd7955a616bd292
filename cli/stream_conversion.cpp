#include "stream_conversion.h"

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "buffer_pool.h"
#include "chunk_conversion.h"
#include "chunk_reader.h"
#include "exit_status.h"
#include "output_target.h"

namespace cli {
namespace {

constexpr std::size_t kSpareOutputs = 16;
constexpr std::size_t kLargestSpareOutput = 8;
// A long line's parts converted at once: a few per thread, so that a slow
// one holds up little.
constexpr std::size_t kLongLinePartsPerThread = 4;

// A chunk of lines converted, or a piece of a long line, which the writer
// converts in order.
struct ConvertedInput {
    std::size_t input = 0;
    ConvertedChunk chunk;
    std::optional<InputChunk> linePiece;
};

// The ordered last stage: writes each chunk and keeps the line numbers.
class ChunkWriter {
public:
    ChunkWriter(const ChunkReader& reader, int fd, const std::string& outputName, const StreamSettings& settings,
                int threads, StreamOutcome& outcome)
        : reader_(reader),
          fd_(fd),
          outputName_(outputName),
          outcome_(outcome),
          longLine_(settings.operation, *settings.kernel),
          partBytes_(settings.chunkBytes),
          parts_(kLongLinePartsPerThread * static_cast<std::size_t>(threads)) {}

    // False once the run has failed; later chunks are then dropped.
    bool Write(const ConvertedInput& converted) {
        if (failed_) return false;
        if (converted.input != input_ && !StartInput(converted.input)) return false;
        if (converted.linePiece) return WritePiece(*converted.linePiece);
        const ConvertedChunk& chunk = converted.chunk;
        if (chunk.lastLineBreak != LineEnd::None) lastLineBreak_ = chunk.lastLineBreak;
        if (chunk.lines > 0) lastEnd_ = chunk.lastEnd;
        for (std::size_t k = 0; k < chunk.invalidLiterals.size(); ++k)
            NameInvalidLiteral(chunk.invalidLiterals[k], k < chunk.literalErrors.size() ? &chunk.literalErrors[k] : nullptr);
        if (!Write(chunk.bytes.View())) return false;
        if (chunk.failure) return Fail(Place(chunk.failure->line) + ": " + chunk.failure->message);
        linesBefore_ += chunk.lines;
        return true;
    }

private:
    // The last line of the input before had no line end: one goes after it,
    // so that it does not run into this input's first line.
    bool StartInput(std::size_t input) {
        if (lastEnd_ == LineEnd::None && !Write(lastLineBreak_ == LineEnd::CrLf ? "\r\n" : "\n")) return false;
        input_ = input;
        linesBefore_ = 0;
        lastLineBreak_ = LineEnd::None;
        lastEnd_.reset();
        return true;
    }

    // A line longer than a chunk: its pieces go to longLine_, which writes
    // its result in parts once the last has come.
    bool WritePiece(const InputChunk& piece) {
        const std::string_view bytes = piece.bytes.View();
        if (!bytes.empty()) lastPieceByte_ = bytes.back();
        if (const auto failure = longLine_.Append(bytes)) return FailLongLine(*failure);
        if (!piece.lineEnds) return true;
        if (const auto failure = longLine_.Finish(piece.endsInLf)) return FailLongLine(*failure);
        if (const auto& error = longLine_.LiteralErrorFound()) NameInvalidLiteral(0, &*error);
        if (!WriteLongLineParts()) return false;
        lastEnd_ = !piece.endsInLf ? LineEnd::None : lastPieceByte_ == '\r' ? LineEnd::CrLf : LineEnd::Lf;
        if (lastEnd_ != LineEnd::None) lastLineBreak_ = *lastEnd_;
        longLine_.Reset();
        lastPieceByte_ = 0;
        ++linesBefore_;
        return true;
    }

    // The long line's result, converted a few parts at a time on all
    // threads and written in order.
    bool WriteLongLineParts() {
        const std::vector<std::size_t> ends = longLine_.PartEnds(partBytes_);
        for (std::size_t first = 0; first < ends.size(); first += parts_.size()) {
            const std::size_t count = std::min(parts_.size(), ends.size() - first);
            tbb::parallel_for(std::size_t{0}, count, [&](std::size_t k) {
                parts_[k].Clear();
                const std::size_t part = first + k;
                longLine_.WritePart(part == 0 ? 0 : ends[part - 1], ends[part], parts_[k]);
            });
            for (std::size_t k = 0; k < count; ++k)
                if (!Write(parts_[k].View())) return false;
        }
        parts_[0].Clear();
        longLine_.WriteLineEnd(parts_[0]);
        return Write(parts_[0].View());
    }

    bool FailLongLine(const conversion::Utf8Failure& failure) {
        longLine_.Reset();
        return Fail(Place(0) + ": " + FailureMessage(failure));
    }

    bool Write(std::string_view bytes) {
        if (bytes.empty()) return true;
        if (!WriteAll(fd_, bytes.data(), bytes.size()))
            return Fail("write error on " + outputName_ + ": " + std::strerror(errno));
        return true;
    }

    // `error`: where and why, which a chunk gives for its first few such
    // lines, enough for the first few of the run.
    void NameInvalidLiteral(std::size_t lineInChunk, const conversion::Utf8LiteralError* error) {
        if (error && outcome_.firstInvalidLiterals.size() < kInvalidLiteralsNamed)
            outcome_.firstInvalidLiterals.push_back({Place(lineInChunk), error->character + 1, error->kind});
        ++outcome_.invalidLiteralCount;
    }

    std::string Place(std::size_t lineInChunk) const {
        return reader_.InputName(input_) + ":" + std::to_string(linesBefore_ + lineInChunk + 1);
    }

    // A write error, or bad data in a chunk: either ends the run with status 1.
    bool Fail(std::string message) {
        failed_ = true;
        outcome_.exitStatus = kExitFailure;
        outcome_.error = std::move(message);
        return false;
    }

    const ChunkReader& reader_;
    int fd_;
    const std::string& outputName_;
    StreamOutcome& outcome_;
    std::size_t input_ = 0;
    std::size_t linesBefore_ = 0;
    // The input's last line break so far, which a missing final one copies,
    // and how its last line so far ended (nothing before its first line).
    LineEnd lastLineBreak_ = LineEnd::None;
    std::optional<LineEnd> lastEnd_;
    conversion::Utf8LongLine longLine_;
    char lastPieceByte_ = 0;  // the long line's last byte so far: a CR may be its end's
    std::size_t partBytes_;
    std::vector<conversion::ByteOutput> parts_;  // a batch of a long line's converted parts
    bool failed_ = false;
};

}  // namespace

StreamOutcome ConvertStreams(const std::vector<std::string>& inputs, int outputFd, const std::string& outputName,
                             const StreamSettings& settings) {
    StreamOutcome outcome;
    const int threads = settings.threads > 0 ? settings.threads : tbb::info::default_concurrency();
    ChunkReader reader(inputs, settings.chunkBytes);
    ChunkWriter writer(reader, outputFd, outputName, settings, threads, outcome);
    std::atomic<bool> stopping = false;
    const conversion::Operation operation = settings.operation;
    // The chunks' result buffers, used again by later chunks. A result is
    // at most a few times its chunk; a long line's parts are written from
    // a buffer of their own.
    BufferPool<conversion::ByteOutput> outputs(kSpareOutputs, kLargestSpareOutput * settings.chunkBytes);

    // oneTBB's ordered pipeline: one reader, the conversions on all threads,
    // one writer that takes the chunks back in input order. Two chunks in
    // flight per thread keep every thread busy while the reader and the
    // writer work, and bound the memory.
    // oneTBB gives an arena no more threads than there are cores unless
    // this limit is raised, and says so on standard error: --threads asks
    // for the threads, so the limit follows the request.
    const tbb::global_control threadLimit(tbb::global_control::max_allowed_parallelism,
                                          static_cast<std::size_t>(threads));
    tbb::task_arena arena(threads);
    arena.execute([&] {
        tbb::parallel_pipeline(
            static_cast<std::size_t>(2 * threads),
            tbb::make_filter<void, InputChunk>(tbb::filter_mode::serial_in_order,
                                               [&](tbb::flow_control& flow) {
                                                   std::optional<InputChunk> chunk;
                                                   if (!stopping.load()) chunk = reader.Next();
                                                   if (!chunk) {
                                                       flow.stop();
                                                       return InputChunk{};
                                                   }
                                                   return std::move(*chunk);
                                               }) &
                tbb::make_filter<InputChunk, ConvertedInput>(
                    tbb::filter_mode::parallel,
                    [&](InputChunk chunk) {
                        if (chunk.linePiece) return ConvertedInput{chunk.input, {}, std::move(chunk)};
                        ConvertedInput converted{chunk.input,
                                                 ConvertChunk(chunk.bytes.View(), operation, *settings.kernel, outputs.Take()), {}};
                        reader.Recycle(std::move(chunk.bytes));
                        return converted;
                    }) &
                tbb::make_filter<ConvertedInput, void>(tbb::filter_mode::serial_in_order,
                                                       [&](ConvertedInput converted) {
                                                           if (!writer.Write(converted)) stopping.store(true);
                                                           outputs.Give(std::move(converted.chunk.bytes));
                                                           if (converted.linePiece)
                                                               reader.Recycle(std::move(converted.linePiece->bytes));
                                                       }));
    });

    // A failure in an earlier chunk came before the reader's, in input order.
    if (outcome.exitStatus == kExitSuccess && !reader.Error().empty()) {
        outcome.exitStatus = kExitUsage;
        outcome.error = reader.Error();
    }
    return outcome;
}

}  // namespace cli
