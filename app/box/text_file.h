// Reads a file that is meant to hold text, and refuses anything else.
#pragma once

#include <QString>
#include <QtGlobal>

// Bytes read at a time.
inline constexpr qsizetype kTextFileChunkBytes = qsizetype{1} << 20;

struct TextFileContents {
    QString text;   // the whole text; empty when `error` is set or the text is too long
    QString error;  // why the file was not read, for the user; empty on success
    // Set when the text has more than the most units asked for; it was not
    // read further. `leastUnits` is how many it has at least.
    bool tooLong = false;
    qsizetype leastUnits = 0;
};

// Reads the file at `path` as UTF-8 text (a leading byte-order mark is
// dropped), in chunks, so that no copy of the whole file sits beside its
// text. A folder, a file that can't be read, bytes that are not UTF-8 and a
// NUL byte (the mark of binary data such as UTF-16 text, images or programs)
// give an error instead of text. A text longer than `mostUnits` UTF-16 units
// gives tooLong, found from the file's size before reading when the size
// alone shows it.
TextFileContents ReadUtf8TextFile(const QString& path, qsizetype mostUnits);
