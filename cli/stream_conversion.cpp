#include "stream_conversion.h"

#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "chunk_conversion.h"
#include "chunk_reader.h"
#include "exit_status.h"
#include "output_target.h"

namespace cli {
namespace {

struct ConvertedInput {
    std::size_t input = 0;
    ConvertedChunk chunk;
};

// The ordered last stage: writes each chunk and keeps the line numbers.
class ChunkWriter {
public:
    ChunkWriter(const ChunkReader& reader, int fd, const std::string& outputName, StreamOutcome& outcome)
        : reader_(reader), fd_(fd), outputName_(outputName), outcome_(outcome) {}

    // False once the run has failed; later chunks are then dropped.
    bool Write(const ConvertedInput& converted) {
        if (failed_) return false;
        if (converted.input != input_) {
            input_ = converted.input;
            linesBefore_ = 0;
        }
        const ConvertedChunk& chunk = converted.chunk;
        for (const ConvertedChunk::InvalidLiteral& invalid : chunk.invalidLiterals) {
            if (outcome_.firstInvalidLiterals.size() < kInvalidLiteralsNamed)
                outcome_.firstInvalidLiterals.push_back({Place(invalid.line), invalid.column, invalid.kind});
            ++outcome_.invalidLiteralCount;
        }
        if (!WriteAll(fd_, chunk.bytes.get(), chunk.size)) {
            return Fail("write error on " + outputName_ + ": " + std::strerror(errno));
        }
        if (chunk.failure) return Fail(Place(chunk.failure->line) + ": " + chunk.failure->message);
        linesBefore_ += chunk.lines;
        return true;
    }

private:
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
    bool failed_ = false;
};

}  // namespace

StreamOutcome ConvertStreams(const std::vector<std::string>& inputs, int outputFd, const std::string& outputName,
                             const StreamSettings& settings) {
    StreamOutcome outcome;
    ChunkReader reader(inputs, settings.chunkBytes);
    ChunkWriter writer(reader, outputFd, outputName, outcome);
    std::atomic<bool> stopping = false;
    tbb::enumerable_thread_specific<ChunkWorkspace> workspaces;
    const int threads = settings.threads > 0 ? settings.threads : tbb::info::default_concurrency();

    // oneTBB's ordered pipeline: one reader, the conversions on all threads,
    // one writer that takes the chunks back in input order. Two chunks in
    // flight per thread keep every thread busy while the reader and the
    // writer work, and bound the memory.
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
                        return ConvertedInput{chunk.input, ConvertChunk(std::move(chunk.bytes), settings.direction,
                                                                        settings.mode, workspaces.local())};
                    }) &
                tbb::make_filter<ConvertedInput, void>(tbb::filter_mode::serial_in_order,
                                                       [&](const ConvertedInput& converted) {
                                                           if (!writer.Write(converted)) stopping.store(true);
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
