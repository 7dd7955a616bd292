#include "toolkit_translation.h"

#include <memory>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

bool InstallToolkitTranslation(QCoreApplication& app, const QLocale& locale) {
    auto translator = std::make_unique<QTranslator>();
    // Tries the locale's languages from the most specific on: qtbase_zh_CN,
    // then qtbase_zh, and so on. Qt refuses to install an empty translation
    // (English has one).
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get())) {
        return false;
    }
    translator.release()->setParent(&app);
    return true;
}
