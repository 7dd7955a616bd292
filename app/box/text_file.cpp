#include "text_file.h"

#include <algorithm>
#include <utility>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// A UTF-8 sequence is at most this long; the longest gives two UTF-16 units,
// three bytes give one: no sequence gives fewer units than a third of its
// bytes, and the byte-order mark (three bytes) gives none.
constexpr qsizetype kBytesPerUnitAtMost = 3;
constexpr qsizetype kByteOrderMarkBytes = 3;

TextFileContents Refused(const QString& reason) {
    return {QString(), reason};
}

// Where the chunk's last UTF-8 sequence begins when the chunk cuts it off,
// else the chunk's size: the bytes from there go with the next chunk.
qsizetype EndOfWholeSequences(const QByteArray& bytes) {
    for (qsizetype start = bytes.size() - 1; start >= 0 && start >= bytes.size() - 4; --start) {
        const auto lead = static_cast<unsigned char>(bytes[start]);
        if ((lead & 0xC0) == 0x80) continue;  // a continuation byte
        const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        return start + length > bytes.size() ? start : bytes.size();
    }
    return bytes.size();
}

}  // namespace

TextFileContents ReadUtf8TextFile(const QString& path, qsizetype mostUnits) {
    const QString shownName = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (info.isDir()) {
        return Refused(QStringLiteral("“%1”是一个文件夹，不是文本文件。").arg(shownName));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Refused(QStringLiteral("无法读取文件“%1”：%2").arg(shownName, file.errorString()));
    }
    const QString notUtf8 = QStringLiteral("“%1”不是 UTF-8 编码的文本文件。").arg(shownName);
    const qsizetype fileBytes = file.size();
    const qsizetype leastUnits = std::max<qsizetype>(fileBytes - kByteOrderMarkBytes, 0) / kBytesPerUnitAtMost;
    if (leastUnits > mostUnits) return {QString(), QString(), true, leastUnits};

    // No sequence is ever cut off inside the decoder, which drops the
    // byte-order mark at the start only.
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text;
    // Never more units than bytes; a file that grows meanwhile grows it.
    text.reserve(std::min(fileBytes, mostUnits + 1));
    QByteArray chunk;
    while (true) {
        const QByteArray read = file.read(kTextFileChunkBytes);
        if (file.error() != QFileDevice::NoError) {
            return Refused(QStringLiteral("无法读取文件“%1”：%2").arg(shownName, file.errorString()));
        }
        chunk += read;
        const bool atEnd = read.isEmpty();
        const qsizetype whole = atEnd ? chunk.size() : EndOfWholeSequences(chunk);
        if (atEnd && whole != EndOfWholeSequences(chunk)) return Refused(notUtf8);  // cut off at the end
        const QByteArrayView complete(chunk.constData(), whole);
        if (complete.contains('\0')) return Refused(notUtf8);
        text += decoder.decode(complete);
        if (decoder.hasError()) return Refused(notUtf8);
        if (text.size() > mostUnits) return {QString(), QString(), true, text.size()};
        if (atEnd) break;
        chunk.remove(0, whole);
    }
    return {std::move(text), QString()};
}
