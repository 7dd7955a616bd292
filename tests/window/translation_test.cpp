// Qt's own texts in the window (the boxes' context menu) follow the user's
// language once the toolkit's translation is installed, as the program does
// at start. Skipped (exit code 77) where Debian's qt6-translations-l10n is
// not installed.
#include <cstdio>
#include <memory>

#include <QAction>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QList>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTest>
#include <QTranslator>

#include "window/Unit1.h"
#include "window/application.h"
#include "window/toolkit_translation.h"

namespace {

// Both Chinese rows compare against texts that come from these two catalogues, so main() looks for
// each of them by name before a test runs and skips on the first one absent.
const QStringList kNeededTranslations{"qtbase_zh_CN.qm", "qtbase_zh_TW.qm"};

// Context-menu texts without their shortcuts ("&Copy\tCtrl+C" -> "&Copy").
QStringList ContextMenuTexts(QPlainTextEdit* box) {
    // createStandardContextMenu() makes a new menu that the caller owns. The texts are copied out
    // before the pointer deletes it together with its actions.
    const std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        // Separators carry no text and would put empty entries in the list. section() with the
        // range 0 to 0 keeps what stands before the first tab, and the whole text where there is
        // no tab.
        if (!action->isSeparator()) texts << action->text().section(QLatin1Char('\t'), 0, 0);
    }
    return texts;
}

}  // namespace

class TranslationTest : public QObject {
    Q_OBJECT

private slots:
    void contextMenuFollowsTheLocale_data();
    void contextMenuFollowsTheLocale();
};

void TranslationTest::contextMenuFollowsTheLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QStringList>("menu");
    const QStringList english{"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"};
    QTest::newRow("simplified Chinese")
        << "zh_CN" << true << QStringList{"撤消(&U)", "重做(&R)", "剪切(&T)", "复制(&C)", "粘贴(&P)", "删除", "全选"};
    QTest::newRow("traditional Chinese")
        << "zh_TW" << true
        << QStringList{"復原(&U)", "重做(&R)", "剪下(&T)", "複製(&C)", "貼上(&P)", "刪除", "全部選擇"};
    // Qt's texts are English already: nothing to install.
    QTest::newRow("English") << "en_US" << false << english;
    QTest::newRow("C locale") << "C" << false << english;
}

// Each row installs a translation for its locale, reads the menu of a new form and takes the
// translation out again, so that no row sees the language of the one before.
void TranslationTest::contextMenuFollowsTheLocale() {
    QFETCH(QString, locale);
    QFETCH(bool, translated);
    QFETCH(QStringList, menu);
    // The cast succeeds because main() creates a TApplication as the one application object.
    auto* app = qobject_cast<TApplication*>(QCoreApplication::instance());
    TForm1 form;

    // The translators already there are noted first. Whatever the call adds as a child of the
    // application is then the difference between the two lists, and just that is removed below.
    const QList<QTranslator*> before = app->findChildren<QTranslator*>();
    const bool installed = InstallToolkitTranslation(*app, QLocale(locale));
    QList<QTranslator*> added = app->findChildren<QTranslator*>();
    for (QTranslator* old : before) added.removeAll(old);
    // The menu has to be read while the translator is installed. The comparisons wait until after
    // its removal, because a failing QCOMPARE returns at once and would leave the translator in
    // place for the next row.
    const QStringList shown = ContextMenuTexts(form.Memo1);
    for (QTranslator* translator : added) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    QCOMPARE(installed, translated);
    QCOMPARE(added.size(), translated ? 1 : 0);  // nothing left behind when there is none
    QCOMPARE(shown, menu);
}

int main(int argc, char* argv[]) {
    // The application object is a TApplication, made before the form that the test builds.
    TApplication app(argc, argv);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString& file : kNeededTranslations) {
        if (!QFileInfo::exists(folder + QLatin1Char('/') + file)) {
            std::printf("SKIP: %s is not installed (qt6-translations-l10n)\n", qPrintable(file));
            return 77;
        }
    }
    TranslationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "translation_test.moc"
