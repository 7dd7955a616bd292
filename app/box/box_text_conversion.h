// Converts the text of one box into the text of the other: the lines are read
// as views of the source box's raw text, converted a batch at a time, and
// their results written one after another into the one text that the target
// box is given, with no string per line on the way. Runs on a worker thread
// for a large text.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include <QString>
#include <QStringView>

#include "conversion/conversion.h"
#include "literal_marks.h"

// Converts lines, appending one result per line to `results`: the core's
// EncodeLines or DecodeLines on views. Called from a worker thread.
using LineConversion =
    std::function<void(std::span<const std::u16string_view> lines, conversion::JoinedResults& results)>;

// Asked before each batch with the units of the source text read so far and
// all of them; no stops the conversion.
using KeepConverting = std::function<bool(std::size_t done, std::size_t total)>;

// The target box's new text, or the text of the error that stopped the
// conversion.
struct ConvertedText {
    QString text;
    QString error;
    LineFaults faults;  // the source lines that are no valid literal body
};

// Lines handed to the conversion at a time; KeepConverting is asked between
// batches.
inline constexpr std::size_t kBatchLines = 8192;

// Converts the lines of `rawText` (BoxRawText(): lines separated by U+2029, a
// line break at the very end beginning no further line) and gives the text of
// their results, each followed by a line break (LF), and the lines that are
// no valid literal body. When `keepGoing` says no, the result is empty. An
// error (memory running out, a string too long) is reported in the result,
// not thrown.
ConvertedText ConvertBoxText(QStringView rawText, const LineConversion& convert, const KeepConverting& keepGoing);
