// The application object: runs the event loop and shows an error that escapes
// an event handler instead of letting it end the program.
#pragma once

#include <functional>

#include <QApplication>
#include <QString>

class TApplication : public QApplication {
    Q_OBJECT

public:
    // Shows an error to the user; the caption is the application title.
    using ErrorReporter = std::function<void(const QString& caption, const QString& text)>;

    TApplication(int& argc, char** argv);

    // Delivers the event; an exception thrown while it is handled is shown
    // in an error box and the program goes on.
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows `text` in a critical message box captioned with the application
    // title (the application name).
    void ShowError(const QString& text);

    // Replaces the message box, so that tests can see the error without a
    // modal box waiting for a click.
    void SetErrorReporter(ErrorReporter reporter);

private:
    ErrorReporter reportError_;
};
