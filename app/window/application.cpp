/*
 * Sends the application's errors through one replaceable reporter, at first a critical message
 * box. What escapes an event handler is caught in notify() and, like the text given to
 * ShowErrorBox(), goes through ShowError() to reportError_. ShowErrorBox() uses the message box
 * directly when the running application object is not a TApplication.
 */
#include "application.h"

#include <exception>
#include <utility>

#include <QMessageBox>

namespace {

void ShowInMessageBox(const QString& caption, const QString& text) {
    QMessageBox::critical(QApplication::activeWindow(), caption, text);
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv), reportError_(ShowInMessageBox) {
    setApplicationName(QStringLiteral("Ostrevin"));
    // The icon and the style sheet are compiled into the window library; a
    // static library needs this call to keep them registered.
    Q_INIT_RESOURCE(quillbeck);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowError(QStringLiteral("Unknown error."));
    }
    // Reached only after an exception: the event then counts as not handled.
    return false;
}

void TApplication::ShowError(const QString& text) {
    reportError_(applicationName(), text);
}

void TApplication::SetErrorReporter(ErrorReporter reporter) {
    reportError_ = std::move(reporter);
}

void ShowErrorBox(const QString& text) {
    if (auto* app = qobject_cast<TApplication*>(QCoreApplication::instance())) {
        app->ShowError(text);
    } else {
        ShowInMessageBox(QCoreApplication::applicationName(), text);
    }
}
