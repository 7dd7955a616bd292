// A line converted piece by piece. Its bytes are validated and searched for
// a literal stop as they come, and kept in one buffer; at the end the
// literal reader, if the line needs it, writes the value over them in place
// (it is never longer), so that the line is in memory once, and the result
// is written from the value a part at a time.
#include <algorithm>

#include "conversion/string_literal.h"
#include "conversion/utf8_escape.h"
#include "conversion/utf8_lines.h"
#include "conversion/utf8_sequence.h"

namespace conversion {
namespace {

// A UTF-8 sequence is at most this long: an invalid one that starts closer
// to the end of the bytes so far may yet be completed by the next piece.
constexpr std::size_t kLongestSequence = 4;

}  // namespace

std::optional<Utf8Failure> Utf8LongLine::Validate(bool atEnd) {
    const std::string_view bytes = bytes_.View();
    while (validated_ < bytes.size()) {
        const std::size_t invalidAt = detail::FindInvalidUtf8(bytes, validated_);
        if (invalidAt == bytes.size()) {
            validated_ = invalidAt;
            break;
        }
        if (!atEnd && bytes.size() - invalidAt < kLongestSequence) {
            validated_ = invalidAt;  // cut short, perhaps
            break;
        }
        return Utf8Failure{Utf8Failure::Kind::InvalidUtf8, invalidAt, 0};
    }
    return std::nullopt;
}

std::optional<Utf8Failure> Utf8LongLine::Append(std::string_view piece) {
    bytes_.Append(piece);
    if (!stopFound_) {
        firstStop_ = detail::FindLiteralStop(bytes_.View(), scanned_);
        stopFound_ = firstStop_ != bytes_.Size();
        scanned_ = bytes_.Size();
    }
    return Validate(false);
}

std::optional<Utf8Failure> Utf8LongLine::Finish(bool endsInLf) {
    endsInLf_ = endsInLf;
    const std::string_view held = bytes_.View();
    endsInCrLf_ = endsInLf && !held.empty() && held.back() == '\r';
    if (endsInCrLf_) {
        bytes_.Truncate(held.size() - 1);
        // The CR of the line end was the only stop.
        if (stopFound_ && firstStop_ == bytes_.Size()) stopFound_ = false;
    }
    if (auto failure = Validate(true)) return failure;

    if (stopFound_) {
        // The value is written over the line, so where a fault is is found
        // as the reading goes.
        detail::Utf8LiteralFault fault{};
        const auto valueSize = detail::ReadUtf8LiteralBody(bytes_.View(), firstStop_, bytes_.Data(), &fault);
        if (!valueSize) {
            literalError_ = Utf8LiteralError{fault.byte, fault.codePoint, detail::ErrorKindOf(fault.why)};
            bytes_.Truncate(0);
            return std::nullopt;
        }
        bytes_.Truncate(*valueSize);
    }
    if (operation_ != Operation::Decode) return std::nullopt;

    // Decoding: a lone surrogate anywhere means no result at all, so the
    // value is searched for one before anything is written.
    if (const auto unit = kernel_->findLoneSurrogate(bytes_.View()))
        return Utf8Failure{Utf8Failure::Kind::LoneSurrogate, 0, *unit};
    return std::nullopt;
}

namespace {

// Room for the result of `inputBytes` bytes of a value: a sequence or a
// surrogate pair's two groups may run past them.
std::size_t RoomFor(std::size_t inputBytes) {
    return 3 * (inputBytes + 3 * kLongestSequence) + detail::kEscapeStoreSlack;
}

// Whether a part may start at `byte` and convert apart from the bytes
// before it. escape() takes one character at a time: any byte that starts
// one will do. unescape() reads groups ("%XX", "%uXXXX", and a value's
// surrogate forms, which start with ED) and pairs them: a byte that can be
// in no group, and starts a character, ends any group or pair before it.
bool StartsAPart(unsigned char byte, Operation operation) {
    if (operation != Operation::Decode) return (byte & 0xC0) != 0x80;
    if (byte >= 0x80) return byte >= 0xC0 && byte != 0xED;
    const bool hexDigit = (byte >= '0' && byte <= '9') || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'f');
    return !hexDigit && byte != '%' && byte != 'u';
}

}  // namespace

std::size_t Utf8LongLine::WriteValue(std::size_t from, std::size_t until, ByteOutput& out) const {
    const std::string_view value = bytes_.View();
    char* const o = out.Extend(RoomFor(until - from));
    const detail::WriteResult part =
        operation_ == Operation::Decode
            ? kernel_->unescapeValue(value, from, until, o)
            : kernel_->escapeValue(value, from, until, EscapeModeOf(operation_), o);
    out.Commit(part.out);
    return part.read;
}

bool Utf8LongLine::WriteNext(ByteOutput& out, std::size_t inputBytes) {
    if (endWritten_) return false;
    const std::string_view value = bytes_.View();
    if (written_ < value.size()) {
        inputBytes = std::max<std::size_t>(inputBytes, 1);
        written_ = WriteValue(written_, written_ + std::min(inputBytes, value.size() - written_), out);
        if (written_ < value.size()) return true;
    }
    WriteLineEnd(out);
    endWritten_ = true;
    return false;
}

std::vector<std::size_t> Utf8LongLine::PartEnds(std::size_t inputBytes) const {
    const std::string_view value = bytes_.View();
    inputBytes = std::max<std::size_t>(inputBytes, 1);
    std::vector<std::size_t> ends;
    for (std::size_t end = 0; end < value.size();) {
        end = std::min(end + inputBytes, value.size());
        while (end < value.size() && !StartsAPart(static_cast<unsigned char>(value[end]), operation_)) ++end;
        ends.push_back(end);
    }
    return ends;
}

void Utf8LongLine::WritePart(std::size_t from, std::size_t until, ByteOutput& out) const {
    WriteValue(from, until, out);
}

void Utf8LongLine::WriteLineEnd(ByteOutput& out) const {
    if (endsInCrLf_) out.Append("\r");
    if (endsInLf_) out.Append("\n");
}

void Utf8LongLine::Reset() {
    const Operation operation = operation_;
    *this = Utf8LongLine(operation);
}

}  // namespace conversion
