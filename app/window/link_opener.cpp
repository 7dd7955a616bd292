/*
 * Passes a web address to the desktop and, when that reports failure, shows a message box with the
 * address and a button that copies it.
 */
#include "link_opener.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QUrl>
#include <QWidget>

namespace {

void ShowAddressToCopy(QWidget* owner, const QString& address) {
    // On the heap, because open() returns while the box is still showing; WA_DeleteOnClose frees
    // it later.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("无法打开网页"),
                                QStringLiteral("没有能打开这个网址的浏览器。请复制下面的网址，粘贴到浏览器的地址栏中：\n\n") +
                                    address,
                                QMessageBox::Close, owner);
    box->setObjectName(QStringLiteral("LinkFailureBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Copies the address in one click; the box closes, as for every button.
    QPushButton* copy = box->addButton(QStringLiteral("复制网址"), QMessageBox::ActionRole);
    // The lambda keeps its own copy of the address, since the caller's string may be gone by the
    // click.
    QObject::connect(copy, &QAbstractButton::clicked, box,
                     [address] { QGuiApplication::clipboard()->setText(address); });
    box->setDefaultButton(copy);
    box->open();
}

}  // namespace

void OpenInBrowser(QWidget* owner, const QString& address) {
    if (!QDesktopServices::openUrl(QUrl(address))) ShowAddressToCopy(owner, address);
}
