// The visual style "Sky": a light sky-blue style sheet built into the program.
#pragma once

#include <QString>

class TApplication;

// Where the program keeps the style sheet among its resources.
inline const QString kSkyStylePath = QStringLiteral(":/quillbeck/sky.qss");

// Applies the style sheet at `path` to the whole application. When it can't be
// read, shows an error box and leaves the plain look; returns whether the
// style was applied.
bool ApplySkyStyle(TApplication& app, const QString& path = kSkyStylePath);
