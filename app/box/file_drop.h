// Loads a text file dropped onto a text box, in place of the box inserting
// the file's address.
#pragma once

#include <QObject>

class QDropEvent;
class QEvent;
class QMimeData;
class TTextBox;

class FileDropLoader : public QObject {
    Q_OBJECT

public:
    // Watches drops onto `box`, which owns the loader. A drop of local files
    // replaces the box's text with the file's text as one step that undo
    // takes back, as a long edit with progress and Cancel for a large file;
    // every other drop (text, web addresses) is left to the box.
    explicit FileDropLoader(TTextBox* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadFile(const QMimeData& data);
    void showRefusal(const QString& reason);

    TTextBox* box_;
};
