/*
 * Reads a whole style sheet file as UTF-8 and sets it on the application, replacing any earlier
 * one.
 */
#include "sky_style.h"

#include <QFile>

#include "application.h"

bool ApplySkyStyle(TApplication& app, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        app.ShowError(QStringLiteral("Style \"Sky\" not found."));
        return false;
    }
    app.setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}
