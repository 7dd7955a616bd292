#include "text_box.h"

#include <new>
#include <stdexcept>
#include <utility>

#include <QMimeData>
#include <QTextCursor>

#include "application.h"
#include "busy_feedback.h"
#include "long_line_view.h"
#include "text_replacement.h"

TTextBox::TTextBox(QWidget* parent) : QPlainTextEdit(parent) {}

TTextBox::~TTextBox() = default;

void TTextBox::insertFromMimeData(const QMimeData* source) {
    if (IsPasting()) return;
    try {
        // The toolkit pastes plain text in a QPlainTextEdit; its own path
        // handles the other formats and every small paste.
        if (!source->hasText()) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        QString text = source->text();
        if (text.size() <= kInlinePasteUnits) {
            QPlainTextEdit::insertFromMimeData(source);
            return;
        }
        pasteInSlices(std::move(text));
    } catch (const std::bad_alloc& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
    } catch (const std::length_error& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
    }
}

void TTextBox::pasteInSlices(QString text) {
    wasReadOnly_ = isReadOnly();
    // Typing between two turns would land in the middle of the paste.
    setReadOnly(true);
    feedback_ = std::make_unique<BusyFeedback>(*window(), QStringLiteral("正在粘贴…"));
    WrapBeforeLongLines(*this, text);
    paste_ = std::make_unique<TextReplacement>(textCursor(), std::move(text));
    connect(paste_.get(), &TextReplacement::progressed, feedback_.get(),
            [this](qsizetype written, qsizetype total) { feedback_->SetProgress(static_cast<double>(written) / total); });
    connect(paste_.get(), &TextReplacement::finished, this, [this] {
        // As after the toolkit's paste: the cursor after the pasted text.
        setTextCursor(paste_->EndCursor());
        ensureCursorVisible();
        endPaste();
    });
    connect(feedback_.get(), &BusyFeedback::canceled, this, [this] {
        paste_->Cancel();
        endPaste();
    });
    paste_->Start();
}

void TTextBox::endPaste() {
    setReadOnly(wasReadOnly_);
    if (feedback_) {
        feedback_->Dismiss();
        // Deleted from the event loop: this may run inside a signal of the
        // feedback's dialog.
        feedback_.release()->deleteLater();
    }
    // This runs inside a signal of the replacement: it goes once that returns.
    paste_.release()->deleteLater();
    emit pasteFinished();
}
