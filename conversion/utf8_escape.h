// escape() and unescape() on UTF-8 text, written straight to UTF-8 output:
// what the kernels (conversion/kernels/kernel.h, one per instruction set)
// give and take.
//
// Each comes in two forms. The checked one reads many lines as they came
// in, from a line's start: it validates the UTF-8 as it goes, writes each
// LF as it is and goes on with the next line, and stops at the first byte
// that makes a line something other than a plain literal body (a double
// quote, a backslash or CR), leaving that line to the literal reader; it
// says how many lines it passed and where the one it stopped in starts, in
// the input and in the output (LinesResult). The other
// reads a literal's value (ReadUtf8LiteralBody), which is valid apart from
// the three-byte surrogate forms that stand for lone surrogate units, and
// converts it from `from`, stopping at the first sequence boundary at or
// after `until`, so that a long value can be converted a piece at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "conversion/conversion.h"

namespace conversion::detail {

enum class WriteStop : unsigned char {
    Done,           // everything up to `until` (or the end) was converted
    LiteralStop,    // checked: a double quote, backslash, CR or LF at `read`
    InvalidUtf8,    // checked: the first invalid sequence starts at `read`
    LoneSurrogate,  // unescape: `unit`, from the escape at `read`, has no partner
};

struct WriteResult {
    std::size_t read = 0;  // where the input stopped
    char* out = nullptr;   // the end of what was written
    WriteStop stop = WriteStop::Done;
    char16_t unit = 0;
};

// escape() writes at most this many bytes per input byte (a lone ASCII
// byte becomes "%XX"), and stores up to this many bytes past its end.
inline constexpr std::size_t kEscapedBytesPerByte = 3;
inline constexpr std::size_t kEscapeStoreSlack = 7;

// Where the line that a run through many lines is in starts, in the input
// and in the output, and how many LFs the run has passed.
struct LineTrack {
    std::size_t lines = 0;
    std::size_t lineStart = 0;
    char* lineOut = nullptr;
};

// Where a run through many lines stopped (`run`, with `read` counted from
// the text's start) and the line it stopped in: `lines` LFs were passed, the
// last line starts at `lineStart` in the text and its output at `lineOut`.
// Stopped at the end of the text (Done), the last line is the text's last,
// which has no LF; otherwise the line that holds the stop, whose output
// from `lineOut` to `run.out` covers the bytes before the stop.
struct LinesResult {
    WriteResult run;
    std::size_t lines = 0;
    std::size_t lineStart = 0;
    char* lineOut = nullptr;
};

// Where a run of windows left the input and the output.
struct WindowsEnd {
    const unsigned char* p;
    char* o;
};

}  // namespace conversion::detail
