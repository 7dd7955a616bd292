// The two link buttons as the window tests drive them: the address each
// one opens, and a stand-in for the browser that records what it is given.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTest>
#include <QUrl>

// Records the addresses that would have gone to the browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// Rows of the columns "button" (its object name) and "address" (what it opens).
inline void AddWebLinkRows() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("address");
    QTest::newRow("update page") << "Button2" << "http://www.quillbeck.net/?qq=Vornel1.01.20150511";
    QTest::newRow("lookup site") << "Button4" << "http://www.lumiqa.net/?q=Vornel1.01.20150511";
}
