#include "chunk_conversion.h"

#include <QStringConverter>
#include <QStringEncoder>
#include <QStringView>

#include <cstdio>
#include <cstring>

#include "utf8_decoder.h"

namespace cli {
namespace {

// A line longer than this many units gives its string back after the
// chunk, so that a rare long line does not hold its room for the whole run.
constexpr std::size_t kKeptLineCapacity = 64 * 1024;

// Splits at LF and decodes each line on its own: a CR just before the LF
// belongs to the line end, any other CR to the text. Stops at the first
// invalid line and gives its place. Leaves the decoded lines in
// workspace.texts and their ends in workspace.ends.
std::optional<ConvertedChunk::Failure> SplitAndDecode(std::string_view bytes, ChunkWorkspace& workspace) {
    std::vector<std::u16string>& texts = workspace.texts;
    workspace.ends.clear();
    std::optional<ConvertedChunk::Failure> failure;
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const void* found = std::memchr(bytes.data() + pos, '\n', bytes.size() - pos);
        const std::size_t lf = found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data())
                                     : bytes.size();
        const bool crLf = found && lf > pos && bytes[lf - 1] == '\r';
        const std::string_view line = bytes.substr(pos, lf - pos - (crLf ? 1 : 0));

        // The last chunk's strings are reused in place, then the spares.
        if (count == texts.size()) {
            if (workspace.spareTexts.empty()) {
                texts.emplace_back();
            } else {
                texts.push_back(std::move(workspace.spareTexts.back()));
                workspace.spareTexts.pop_back();
            }
        }
        // Decoded in place into room for its longest possible form.
        std::u16string& text = texts[count];
        text.resize(line.size());
        const Utf8Decoded decoded = DecodeUtf8(line, text.data());
        if (decoded.invalidAt) {
            failure = ConvertedChunk::Failure{count, "invalid UTF-8 at byte " + std::to_string(*decoded.invalidAt)};
            break;
        }
        text.resize(decoded.units);
        workspace.ends.push_back(!found ? LineEnd::None : crLf ? LineEnd::CrLf : LineEnd::Lf);
        ++count;
        pos = lf + 1;
    }
    // Strings past this chunk's lines are kept as spares, with their room.
    while (texts.size() > count) {
        workspace.spareTexts.push_back(std::move(texts.back()));
        texts.pop_back();
    }
    return failure;
}

void ReleaseLongLines(ChunkWorkspace& workspace) {
    for (std::u16string& text : workspace.texts) {
        if (text.capacity() > kKeptLineCapacity) text = std::u16string();
    }
}

// Whether `text` has a surrogate unit at all: a loop without an early exit,
// which the compiler vectorizes, so that the exact scan below runs only on
// the rare lines that have one.
bool HasSurrogate(std::u16string_view text) {
    unsigned found = 0;
    for (const char16_t unit : text) found |= (unit & 0xF800) == 0xD800;
    return found != 0;
}

// The first unit of `text` that is half of no surrogate pair.
std::optional<char16_t> FirstLoneSurrogate(std::u16string_view text) {
    if (!HasSurrogate(text)) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0xD800 || unit > 0xDFFF) continue;
        if (unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        return unit;
    }
    return std::nullopt;
}

// The column, in characters from 1, of the unit at `offset`: each
// surrogate pair is one character. The text was decoded from valid UTF-8,
// so every low surrogate ends a pair.
std::size_t CharacterColumn(std::u16string_view text, std::size_t offset) {
    std::size_t column = offset + 1;
    for (std::size_t i = 0; i < offset; ++i) column -= (text[i] & 0xFC00) == 0xDC00;
    return column;
}

// An empty result from a line that is not empty: either the line is no
// valid literal body, or its value is empty (a line continuation). Only the
// first has a literal error.
std::vector<ConvertedChunk::InvalidLiteral> InvalidLiterals(const std::vector<std::u16string>& lines,
                                                            const std::vector<std::u16string>& results) {
    std::vector<ConvertedChunk::InvalidLiteral> invalid;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (!results[i].empty() || lines[i].empty()) continue;
        if (const auto error = conversion::FindLiteralError(lines[i]))
            invalid.push_back({i, CharacterColumn(lines[i], error->offset), error->kind});
    }
    return invalid;
}

// Writes the first `count` results, each followed by its line end, into one
// buffer of `capacity` bytes; `append(out, result)` writes a result's bytes
// from `out` on and returns where they end.
template <typename Append>
void WriteLines(const std::vector<std::u16string>& results, const std::vector<LineEnd>& ends, std::size_t count,
                std::size_t capacity, ConvertedChunk& converted, Append append) {
    converted.bytes = std::make_unique_for_overwrite<char[]>(capacity);
    char* out = converted.bytes.get();
    for (std::size_t i = 0; i < count; ++i) {
        out = append(out, results[i]);
        if (ends[i] == LineEnd::CrLf) *out++ = '\r';
        if (ends[i] != LineEnd::None) *out++ = '\n';
    }
    converted.size = static_cast<std::size_t>(out - converted.bytes.get());
}

void EncodeUtf8(const std::vector<std::u16string>& results, const std::vector<LineEnd>& ends, std::size_t count,
                ConvertedChunk& converted) {
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    std::size_t capacity = 0;
    for (std::size_t i = 0; i < count; ++i)
        capacity += static_cast<std::size_t>(encoder.requiredSpace(static_cast<qsizetype>(results[i].size()))) + 2;
    WriteLines(results, ends, count, capacity, converted, [&encoder](char* out, const std::u16string& result) {
        return encoder.appendToBuffer(out, QStringView(result.data(), static_cast<qsizetype>(result.size())));
    });
}

// Escaped text is all ASCII, so its UTF-8 form is its units narrowed to
// bytes: a plain loop that the compiler vectorizes, several times faster
// than Qt's UTF-8 and Latin-1 encoders on these short lines (callgrind).
void NarrowAscii(const std::vector<std::u16string>& results, const std::vector<LineEnd>& ends, std::size_t count,
                 ConvertedChunk& converted) {
    std::size_t capacity = 0;
    for (std::size_t i = 0; i < count; ++i) capacity += results[i].size() + 2;
    WriteLines(results, ends, count, capacity, converted, [](char* out, const std::u16string& result) {
        for (const char16_t unit : result) *out++ = static_cast<char>(unit);
        return out;
    });
}

std::string UnitName(char16_t unit) {
    char name[8];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(unit));
    return name;
}

}  // namespace

ConvertedChunk ConvertChunk(ByteBuffer bytes, Direction direction, conversion::EscapeMode mode,
                            ChunkWorkspace& workspace) {
    ConvertedChunk converted;
    const std::vector<std::u16string>& lines = workspace.texts;
    // On invalid UTF-8 the lines before it are converted, then the run stops.
    converted.failure = SplitAndDecode(bytes.View(), workspace);
    bytes = ByteBuffer();
    if (!converted.failure) converted.lines = lines.size();

    const std::vector<std::u16string> results = direction == Direction::Encode
                                                    ? conversion::EncodeLines(lines, mode)
                                                    : conversion::DecodeLines(lines);
    converted.invalidLiterals = InvalidLiterals(lines, results);
    ReleaseLongLines(workspace);

    std::size_t writable = results.size();
    if (direction == Direction::Decode) {
        for (std::size_t i = 0; i < results.size(); ++i) {
            if (const auto unit = FirstLoneSurrogate(results[i])) {
                writable = i;
                converted.failure = ConvertedChunk::Failure{
                    i, "decoding gives the lone surrogate " + UnitName(*unit) + ", which UTF-8 cannot hold"};
                break;
            }
        }
    }
    while (!converted.invalidLiterals.empty() && converted.invalidLiterals.back().line >= writable)
        converted.invalidLiterals.pop_back();
    if (direction == Direction::Encode) {
        NarrowAscii(results, workspace.ends, writable, converted);
    } else {
        EncodeUtf8(results, workspace.ends, writable, converted);
    }
    return converted;
}

}  // namespace cli
