// The window's multi-line text box: a QPlainTextEdit whose large pastes and
// copies go over several turns of the event loop, behind a progress dialog
// with Cancel (long_box_edit.h, selection_copy.h), instead of freezing the
// window for seconds, and which holds a very long line in segments
// (line_segments.h) through every edit, copy and paste.
#pragma once

#include <memory>

#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

class BoxHistory;
class LiteralMarks;
class LongBoxEdit;
class SelectionCopy;
class QContextMenuEvent;
class QKeyEvent;
class QMenu;
class QMimeData;
class QTextCursor;

class TTextBox : public QPlainTextEdit {
    Q_OBJECT

public:
    // Pastes up to this many units go in at once, as the toolkit does it
    // (a few milliseconds).
    static constexpr qsizetype kInlinePasteUnits = qsizetype{1} << 18;

    explicit TTextBox(QWidget* parent = nullptr);
    ~TTextBox() override;

    // The toolkit's context menu, with Cut and Delete removing a selection
    // across a join as the keys do. The caller owns the menu.
    QMenu* CreateContextMenu(const QPoint& position);

    // The box's one undo history.
    BoxHistory& History() { return *history_; }
    const BoxHistory& History() const { return *history_; }
    // The fault marks of the last conversion, made on first use.
    LiteralMarks& Marks();

    // The long edit (long_box_edit.h) under way on the box, or null; the
    // history is told when one starts and ends.
    LongBoxEdit* RunningEdit() const;
    // A copy of the selection to the clipboard (selection_copy.h), read in
    // pieces of `pieceUnits`: the box is busy with it from here until it
    // ends. The caller starts it at once.
    SelectionCopy* NewCopy(qsizetype pieceUnits);

    // Whether a long edit (a large paste, a conversion's result, a dropped
    // file, a clear) or a large copy is under way; the box is read-only
    // meanwhile.
    bool IsBusy() const;
    // Stops it as its Cancel does: the box keeps its text from before the
    // edit, the clipboard its contents from before the copy.
    void CancelLongWork();

    // Empties the box as one undo step, in pieces for a large text.
    void Clear();

    // What the primary selection and a drag of the selection get.
    QMimeData* CreateSelectionData() const { return createMimeDataFromSelection(); }

signals:
    // An edit failed for want of memory or over a size limit; `message` says
    // why. The window shows it in its error box.
    void failed(const QString& message);

protected:
    // The same text as the toolkit's paste, unit for unit and as one undo
    // step, but over several turns of the event loop for a large text.
    void insertFromMimeData(const QMimeData* source) override;
    // The selection's units exactly, with a long line's segments joined; the
    // toolkit's copy would break the line at each segment, and turn U+00A0
    // into a space and U+2028 into a line break. Read when asked for, as the
    // primary selection and a drag are (selection_mime_data.h).
    QMimeData* createMimeDataFromSelection() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Enter, Backspace and Delete where the toolkit would take the join of
    // two segments for a line break. Returns whether it handled the key.
    bool editAtSegmentJoin(const QKeyEvent& event);
    // Typing, Backspace, Delete and Cut where the toolkit would leave a
    // paragraph longer than a segment: into a full segment, or removing a
    // selection across a join. Returns whether it handled the key.
    bool editKeepingSegmentsShort(const QKeyEvent& event);
    // Left and Right would stop twice at a join, one place of the text: at
    // the end of one segment and at the start of the next. Moves on once more
    // when the key that moved from `before` crossed one.
    void stepOverJoin(const QKeyEvent& event, const QTextCursor& before);
    // A selection from one side of a join to the other holds no unit of the
    // text: it is no selection, as an empty one is not.
    void dropSelectionOfJoinsOnly();
    // Removes the selection (after copying it for Cut) keeping every
    // paragraph within a segment's length.
    void removeSelection(bool copyFirst);
    // Undo or redo, with the busy cursor where they may take long.
    void undoOrRedo(bool redoing);
    // Copies the selection in pieces when it is large.
    void copyInPieces();
    void pasteInPieces(QString text);

    std::unique_ptr<BoxHistory> history_;
    std::unique_ptr<LiteralMarks> marks_;
    QPointer<SelectionCopy> runningCopy_;
};

// Replaces the whole text of the box in one edit that one undo takes back,
// and leaves the cursor at the start as setPlainText() does.
void ReplaceBoxText(TTextBox& box, const QString& text);
