#include "box_text_conversion.h"

#include <algorithm>
#include <exception>
#include <vector>

#include <QChar>

namespace {

// Adds to `batch` the lines of `rawText` from `start` on, up to kBatchLines
// of them; returns where the next line starts (rawText.size() after the
// last). Each line is a view of rawText.
qsizetype ReadBatch(QStringView rawText, qsizetype start, std::vector<std::u16string_view>& batch) {
    const char16_t* const units = rawText.utf16();
    // The document always ends in a paragraph; after a final line break it
    // is the empty one that no line of the text begins: so a line starts
    // only before the end.
    while (batch.size() < kBatchLines && start < rawText.size()) {
        const qsizetype separator = rawText.indexOf(QChar::ParagraphSeparator, start);
        const qsizetype end = separator < 0 ? rawText.size() : separator;
        batch.emplace_back(units + start, static_cast<std::size_t>(end - start));
        start = separator < 0 ? rawText.size() : separator + 1;
    }
    return start;
}

// Appends each result to `text`, followed by a line break.
void AppendResultLines(const conversion::JoinedResults& results, QString& text) {
    const qsizetype start = text.size();
    // Qt leaves the new units as they are; every one of them is written below.
    text.resize(start + static_cast<qsizetype>(results.text.size() + results.Count()));
    char16_t* out = reinterpret_cast<char16_t*>(text.data()) + start;
    const char16_t* const units = results.text.data();
    std::size_t from = 0;
    for (const std::size_t end : results.ends) {
        out = std::copy(units + from, units + end, out);
        *out++ = u'\n';
        from = end;
    }
}

}  // namespace

ConvertedText ConvertBoxText(QStringView rawText, const LineConversion& convert, const KeepConverting& keepGoing) {
    try {
        ConvertedText converted;
        std::vector<std::u16string_view> batch;
        conversion::JoinedResults results;
        const auto total = static_cast<std::size_t>(rawText.size());
        std::size_t firstLine = 0;
        for (qsizetype next = 0; next < rawText.size();) {
            if (!keepGoing(static_cast<std::size_t>(next), total)) return {};
            batch.clear();
            next = ReadBatch(rawText, next, batch);
            results.Clear();
            convert(batch, results);
            CollectLineFaults(batch, results, firstLine, converted.faults);
            AppendResultLines(results, converted.text);
            firstLine += batch.size();
        }
        if (!keepGoing(total, total)) return {};
        return converted;
    } catch (const std::exception& error) {
        // std::bad_alloc and std::length_error from the core or the texts
        // here; any other ends the conversion the same way.
        return {{}, QString::fromLocal8Bit(error.what()), {}};
    }
}
