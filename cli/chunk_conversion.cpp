#include "chunk_conversion.h"

#include <QStringConverter>
#include <QStringEncoder>
#include <QStringView>

#include <cstdio>
#include <cstring>

#include "utf8_decoder.h"

namespace cli {
namespace {

enum class LineEnd : unsigned char { None, Lf, CrLf };

struct Lines {
    std::vector<std::u16string> texts;
    std::vector<LineEnd> ends;
};

// Splits at LF and decodes each line on its own: a CR just before the LF
// belongs to the line end, any other CR to the text. Stops at the first
// invalid line and gives its place.
std::optional<ConvertedChunk::Failure> SplitAndDecode(std::string_view bytes, Lines& lines) {
    // Each line is decoded into room for its longest possible form, then
    // copied at its exact length, so that the lines hold no spare room.
    std::u16string scratch;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const void* found = std::memchr(bytes.data() + pos, '\n', bytes.size() - pos);
        const std::size_t lf = found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data())
                                     : bytes.size();
        const bool crLf = found && lf > pos && bytes[lf - 1] == '\r';
        const std::string_view line = bytes.substr(pos, lf - pos - (crLf ? 1 : 0));

        if (scratch.size() < line.size()) scratch.resize(line.size());
        const Utf8Decoded decoded = DecodeUtf8(line, scratch.data());
        if (decoded.invalidAt) {
            return ConvertedChunk::Failure{lines.texts.size(),
                                           "invalid UTF-8 at byte " + std::to_string(*decoded.invalidAt)};
        }
        lines.texts.emplace_back(scratch.data(), decoded.units);
        lines.ends.push_back(!found ? LineEnd::None : crLf ? LineEnd::CrLf : LineEnd::Lf);
        pos = lf + 1;
    }
    return std::nullopt;
}

// The first unit of `text` that is half of no surrogate pair.
std::optional<char16_t> FirstLoneSurrogate(std::u16string_view text) {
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

// An empty result from a line that is not empty: either the line is no
// valid literal body, or its value is empty (a line continuation). The
// lines are told apart by converting them behind a plain letter, which only
// an invalid line leaves empty.
std::vector<std::size_t> InvalidLiterals(const Lines& lines, const std::vector<std::u16string>& results) {
    std::vector<std::size_t> suspects;
    std::vector<std::u16string> probes;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (!results[i].empty() || lines.texts[i].empty()) continue;
        suspects.push_back(i);
        std::u16string& probe = probes.emplace_back(1, u'A');
        probe.append(lines.texts[i]);
    }
    if (suspects.empty()) return suspects;
    const std::vector<std::u16string> probed = conversion::EncodeLines(probes, conversion::EscapeMode::Percent);
    std::vector<std::size_t> invalid;
    for (std::size_t k = 0; k < suspects.size(); ++k) {
        if (probed[k].empty()) invalid.push_back(suspects[k]);
    }
    return invalid;
}

void EncodeUtf8(const std::vector<std::u16string>& results, const std::vector<LineEnd>& ends, std::size_t count,
                ConvertedChunk& converted) {
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    std::size_t capacity = 0;
    for (std::size_t i = 0; i < count; ++i)
        capacity += static_cast<std::size_t>(encoder.requiredSpace(static_cast<qsizetype>(results[i].size()))) + 2;
    converted.bytes = std::make_unique_for_overwrite<char[]>(capacity);
    char* out = converted.bytes.get();
    for (std::size_t i = 0; i < count; ++i) {
        const auto units = static_cast<qsizetype>(results[i].size());
        out = encoder.appendToBuffer(out, QStringView(results[i].data(), units));
        if (ends[i] == LineEnd::CrLf) *out++ = '\r';
        if (ends[i] != LineEnd::None) *out++ = '\n';
    }
    converted.size = static_cast<std::size_t>(out - converted.bytes.get());
}

std::string UnitName(char16_t unit) {
    char name[8];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(unit));
    return name;
}

}  // namespace

ConvertedChunk ConvertChunk(std::string bytes, Direction direction, conversion::EscapeMode mode) {
    ConvertedChunk converted;
    Lines lines;
    // On invalid UTF-8 the lines before it are converted, then the run stops.
    converted.failure = SplitAndDecode(bytes, lines);
    bytes = std::string();
    if (!converted.failure) converted.lines = lines.texts.size();

    const std::vector<std::u16string> results = direction == Direction::Encode
                                                    ? conversion::EncodeLines(lines.texts, mode)
                                                    : conversion::DecodeLines(lines.texts);
    converted.invalidLiterals = InvalidLiterals(lines, results);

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
    while (!converted.invalidLiterals.empty() && converted.invalidLiterals.back() >= writable)
        converted.invalidLiterals.pop_back();
    EncodeUtf8(results, lines.ends, writable, converted);
    return converted;
}

}  // namespace cli
