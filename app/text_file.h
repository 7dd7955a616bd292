// Reads a file that is meant to hold text, and refuses anything else.
#pragma once

#include <QString>

struct TextFileContents {
    QString text;   // the whole text; empty when `error` is set
    QString error;  // why the file was not read, for the user; empty on success
};

// Reads the file at `path` as UTF-8 text (a leading byte-order mark is
// dropped). A folder, a file that can't be read, bytes that are not UTF-8 and
// a NUL byte (the mark of binary data such as UTF-16 text, images or
// programs) give an error instead of text.
TextFileContents ReadUtf8TextFile(const QString& path);
