// Streams the inputs through the conversion core: read in chunks of lines,
// converted on several threads, written in input order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "arguments.h"
#include "conversion/conversion.h"
#include "conversion/kernels/kernel.h"

namespace cli {

// Input bytes per chunk: enough to keep the threads busy between hand-overs,
// small enough that a chunk's lines, results and output stay in the
// processor's caches while it is converted, and that a few chunks in flight
// keep memory low.
inline constexpr std::size_t kDefaultChunkBytes = 64 * 1024;

struct StreamSettings {
    conversion::Operation operation = conversion::Operation::EncodePercent;
    int threads = 1;
    std::size_t chunkBytes = kDefaultChunkBytes;
    // The UTF-8 kernel that converts; a test names each in turn.
    const conversion::kernels::Utf8Kernel* kernel = &conversion::kernels::ActiveKernel();
};

struct StreamOutcome {
    int exitStatus = 0;
    std::string error;  // the message of a failure, without the program name
    // Lines that are no valid string literal body: how many, and the first
    // few, each with its place as FILE:LINE.
    std::size_t invalidLiteralCount = 0;
    struct InvalidLiteral {
        std::string place;
        std::size_t column;  // of the fault, in characters from 1
        conversion::LiteralErrorKind kind;
    };
    std::vector<InvalidLiteral> firstInvalidLiterals;
};

// Converts the inputs ("-" is standard input) one after another and writes
// the results to `outputFd`, named `outputName` in messages. Stops at the
// first error: the output then ends before the line that failed.
StreamOutcome ConvertStreams(const std::vector<std::string>& inputs, int outputFd, const std::string& outputName,
                             const StreamSettings& settings);

}  // namespace cli
