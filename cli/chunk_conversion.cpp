#include "chunk_conversion.h"

#include <QByteArrayView>
#include <QChar>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringView>

#include <cstdio>
#include <cstring>

#include "utf8_check.h"

namespace cli {
namespace {

enum class LineEnd : unsigned char { None, Lf, CrLf };

struct Lines {
    std::vector<std::u16string> texts;
    std::vector<LineEnd> ends;
};

// Splits at LF and decodes each line on its own: a CR just before the LF
// belongs to the line end, any other CR to the text. False when some line
// is not valid UTF-8.
bool SplitAndDecode(std::string_view bytes, Lines& lines) {
    // Stateless: every line starts afresh. A byte order mark inside the text
    // is a character like any other; the reader drops the leading one.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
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
        lines.ends.push_back(!found ? LineEnd::None : crLf ? LineEnd::CrLf : LineEnd::Lf);

        const auto room = static_cast<std::size_t>(decoder.requiredSpace(static_cast<qsizetype>(line.size())));
        if (scratch.size() < room) scratch.resize(room);
        // QChar is a UTF-16 code unit, laid out as char16_t.
        QChar* const start = reinterpret_cast<QChar*>(scratch.data());
        const QChar* end =
            decoder.appendToBuffer(start, QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
        lines.texts.emplace_back(scratch.data(), static_cast<std::size_t>(end - start));
        pos = lf + 1;
    }
    return !decoder.hasError();
}

// The number of whole lines before `offset` and the offset's place in its line.
std::pair<std::size_t, std::size_t> LineAndColumn(std::string_view bytes, std::size_t offset) {
    std::size_t line = 0, lineStart = 0;
    for (std::size_t lf = bytes.find('\n'); lf < offset; lf = bytes.find('\n', lf + 1)) {
        ++line;
        lineStart = lf + 1;
    }
    return {line, offset - lineStart};
}

// Qt's decoder is fast but only says that something was invalid; iconv finds
// the line and byte again, on this chunk only and once per run, which stops
// there.
std::optional<ConvertedChunk::Failure> FindInvalidUtf8(std::string_view bytes, std::size_t& validBytes) {
    const std::optional<std::size_t> offset = FirstInvalidUtf8(bytes);
    // Both decoders reject the same forms; should they ever disagree, the
    // whole chunk is refused rather than converted with replacements.
    const auto [line, column] = LineAndColumn(bytes, offset.value_or(0));
    validBytes = offset ? *offset - column : 0;
    return ConvertedChunk::Failure{line, "invalid UTF-8 at byte " + std::to_string(column)};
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
    if (!SplitAndDecode(bytes, lines)) {
        // Convert the lines before the invalid one, then stop.
        std::size_t validBytes = 0;
        converted.failure = FindInvalidUtf8(bytes, validBytes);
        lines = Lines();
        SplitAndDecode(std::string_view(bytes).substr(0, validBytes), lines);
    }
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
