/*
 * Reads a whole file as strict UTF-8 and returns either its text with an empty reason, or an empty
 * text with the message to show.
 */
#include "text_file.h"

#include <utility>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

TextFileContents Refused(const QString& reason) {
    return {QString(), reason};
}

}  // namespace

TextFileContents ReadUtf8TextFile(const QString& path) {
    const QString shownName = QDir::toNativeSeparators(path);
    if (QFileInfo(path).isDir()) {
        return Refused(QStringLiteral("“%1”是一个文件夹，不是文本文件。").arg(shownName));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Refused(QStringLiteral("无法读取文件“%1”：%2").arg(shownName, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    // readAll() reports no failure itself: a read that broke off looks like a shorter file.
    if (file.error() != QFileDevice::NoError) {
        return Refused(QStringLiteral("无法读取文件“%1”：%2").arg(shownName, file.errorString()));
    }

    // Stateless: a sequence cut off at the end of the file is an error too.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // decode() converts only when its result becomes a QString, so hasError() means something only
    // after this line.
    QString text = decoder.decode(bytes);
    // NUL is valid UTF-8, so the bytes 41 00 decode without error and need this second test.
    if (decoder.hasError() || bytes.contains('\0')) {
        return Refused(QStringLiteral("“%1”不是 UTF-8 编码的文本文件。").arg(shownName));
    }
    return {std::move(text), QString()};
}
