// The application object: runs the event loop, names the application and
// shows errors in the application's error box.
#pragma once

#include <functional>

#include <QApplication>
#include <QString>

class TApplication : public QApplication {
    Q_OBJECT

public:
    // Shows an error to the user; the caption is the application title.
    using ErrorReporter = std::function<void(const QString& caption, const QString& text)>;

    // Also sets the application title "Ostrevin", the caption of the error box.
    TApplication(int& argc, char** argv);

    // Delivers the event. The handlers that can fail catch their own errors;
    // this is the last resort for one that still escapes (Qt itself running
    // out of memory, say): it is shown in the error box and the program goes
    // on.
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

// Shows `text` in the error box of the running application.
void ShowErrorBox(const QString& text);
