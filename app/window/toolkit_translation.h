// Qt's own texts (the text boxes' context menu, the buttons of standard
// dialogs) in the user's language.
#pragma once

class QCoreApplication;
class QLocale;

// Loads the toolkit's translation for `locale` (Debian: qt6-translations-l10n)
// from Qt's translations folder and installs it on `app`, which keeps it.
// Returns false when no translation for the locale is installed; the texts
// then stay English.
bool InstallToolkitTranslation(QCoreApplication& app, const QLocale& locale);
