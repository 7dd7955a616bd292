#include "file_drop.h"

#include <utility>

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QList>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>
#include <QUrl>

#include "box_capacity.h"
#include "busy_feedback.h"
#include "box_history.h"
#include "long_box_edit.h"
#include "text_box.h"
#include "text_file.h"

namespace {

// A drag of one or more files of this computer, whatever else it carries
// (file managers add the addresses as text too).
bool CarriesLocalFiles(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return false;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty()) return false;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) return false;
    }
    return true;
}

}  // namespace

FileDropLoader::FileDropLoader(TTextBox* box) : QObject(box), box_(box) {
    // Drag and drop events of a text box arrive at its viewport.
    box_->viewport()->installEventFilter(this);
}

bool FileDropLoader::eventFilter(QObject* watched, QEvent* event) {
    if (watched != box_->viewport()) return QObject::eventFilter(watched, event);
    // A read-only box (while an Encode or Decode writes into it) takes no
    // file; the box's own handling refuses the drop.
    if (box_->isReadOnly()) return false;
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!CarriesLocalFiles(drag->mimeData())) return false;
            // Accepted without moving the box's cursor: the file replaces
            // the whole text, not the part at the drop point.
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!CarriesLocalFiles(drop->mimeData())) return false;
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            loadFile(*drop->mimeData());
            return true;
        }
        default:
            return false;
    }
}

void FileDropLoader::loadFile(const QMimeData& data) {
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1) {
        showRefusal(QStringLiteral("一次只能拖入一个文件。"));
        return;
    }
    const QString path = urls.front().toLocalFile();
    TextFileContents contents;
    {
        // Reading and decoding a large file takes a while before the edit's
        // own feedback.
        const BusyCursor busy(QFileInfo(path).size() >= BusyCursor::kUnits);
        contents = ReadUtf8TextFile(path, LargestBoxText());
    }
    if (!contents.error.isEmpty()) {
        showRefusal(contents.error);
        return;
    }
    if (contents.tooLong) {
        showRefusal(QStringLiteral("文件“%1”至少有 %2 个字符，超过了文本框能容纳的 %3 个字符。")
                        .arg(QFileInfo(path).fileName())
                        .arg(contents.leastUnits)
                        .arg(LargestBoxText()));
        return;
    }
    // One undo step; the cursor then goes after the loaded text, as after a
    // paste.
    QTextCursor all(box_->document());
    all.select(QTextCursor::Document);
    auto* edit = new LongBoxEdit(*box_, box_->History(), all, std::move(contents.text), QStringLiteral("正在载入文件…"));
    connect(edit, &LongBoxEdit::ended, box_, [box = box_](bool completed) {
        if (completed) box->moveCursor(QTextCursor::End);
    });
    edit->Start();
}

// The box is opened without a nested event loop: the drag source waits for
// the drop to finish, and the user reads the box afterwards.
void FileDropLoader::showRefusal(const QString& reason) {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("无法载入文件"),
                                reason + QStringLiteral("\n框中的文字没有改变。"), QMessageBox::Ok,
                                box_->window());
    box->setObjectName(QStringLiteral("FileDropRefusalBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
