// Opens a web address in the user's browser, and says so when that fails.
#pragma once

class QString;
class QWidget;

// Hands `address` to the desktop, which opens it in the default browser
// without waiting for it. When no browser can be started, shows a box over
// `owner` that holds the address for the user to copy; the box does not block
// the caller.
void OpenInBrowser(QWidget* owner, const QString& address);
