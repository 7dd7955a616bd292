// Random key sequences against a plain model of the text. The model is a
// string, a cursor and a list of undo steps, each the whole text before it; it is first checked
// against a plain QPlainTextEdit holding short lines, then against Memo1
// holding lines long enough to be cut into segments, with the joins where
// the keys reach them. After every step the box's text, cursor, selection
// and clipboard must equal the model's, and no paragraph may pass the limit.
// Memo1 also gets pastes large enough to be whole-text steps of its own
// history (box_history.h), Encode, Decode and the double-click clear, which
// the model follows; at the end undo of everything must give the first text
// and redo of everything the last.
#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "window/Unit1.h"
#include "box/box_history.h"
#include "box_text.h"
#include "box/line_segments.h"

#ifndef QUILLBECK_SEGMENT_MODEL_SEEDS
#define QUILLBECK_SEGMENT_MODEL_SEEDS 12
#endif

namespace {

constexpr int kStepsPerSeed = 70;

enum class Step {
    TypeAscii,
    TypeCjk,
    TypeAstral,
    Enter,
    Backspace,
    Delete,
    Left,
    Right,
    ShiftLeft,
    ShiftRight,
    CtrlHome,
    CtrlEnd,
    SelectAll,
    Copy,
    Cut,
    Paste,
    LargePaste,  // a whole-text step of the box's history
    Undo,
    Redo,
    Place,  // a click between two units
    Encode,  // the upper box into the lower one
    Decode,  // the lower box into the upper one: a whole-text step
    Clear,  // the double-click that empties the upper box
};

// The text, cursor, clipboard and undo history that a plain editor would
// hold after the same keys, with every change its own undo step. The box's
// whole-text steps (a large paste or removal) are steps like the others.
class TextModel {
public:
    explicit TextModel(QString text) : text_(std::move(text)) {}

    const QString& Text() const { return text_; }
    qsizetype Position() const { return position_; }
    qsizetype SelectionStart() const { return std::min(anchor_, position_); }
    qsizetype SelectionEnd() const { return std::max(anchor_, position_); }
    QString Selected() const { return text_.sliced(SelectionStart(), SelectionEnd() - SelectionStart()); }
    bool HasSelection() const { return anchor_ != position_; }
    // Undo and redo put the cursor where the editor sees fit; until the next
    // placing key the model does not know it.
    bool CursorKnown() const { return cursorKnown_; }
    const QString& Clipboard() const { return clipboard_; }
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }

    void Type(const QString& text) { replaceSelection(text); }
    // Enter at the start of a paragraph is two undo steps in the toolkit's
    // editor, the older of which changes no unit.
    void Enter() {
        if (!HasSelection() && (position_ == 0 || text_[position_ - 1] == u'\n')) undo_.push_back(text_);
        replaceSelection(QStringLiteral("\n"));
    }
    void Backspace() {
        if (HasSelection()) return replaceSelection({});
        if (position_ == 0) return;
        anchor_ = position_ - CharacterBefore(position_);
        replaceSelection({});
    }
    void Delete() {
        if (HasSelection()) return replaceSelection({});
        if (position_ == text_.size()) return;
        anchor_ = position_ + CharacterAfter(position_);
        replaceSelection({});
    }
    // A plain arrow with a selection goes to the selection's edge.
    void Left(bool select) {
        if (!select && HasSelection()) {
            position_ = anchor_ = SelectionStart();
            return;
        }
        position_ -= position_ > 0 ? CharacterBefore(position_) : 0;
        if (!select) anchor_ = position_;
    }
    void Right(bool select) {
        if (!select && HasSelection()) {
            position_ = anchor_ = SelectionEnd();
            return;
        }
        position_ += position_ < text_.size() ? CharacterAfter(position_) : 0;
        if (!select) anchor_ = position_;
    }
    void Place(qsizetype unit) {
        position_ = anchor_ = unit;
        cursorKnown_ = true;
    }
    void SelectAll() {
        anchor_ = 0;
        position_ = text_.size();
    }
    void Copy() {
        if (HasSelection()) clipboard_ = Selected();
    }
    void Cut() {
        if (!HasSelection()) return;
        clipboard_ = Selected();
        replaceSelection({});
    }
    void Paste(const QString& text) {
        clipboard_ = text;
        if (!text.isEmpty()) replaceSelection(text);
    }
    // The box's history keeps it as a whole-text step, one step like any other.
    void LargePaste(const QString& text) {
        clipboard_ = text;
        replaceSelection(text);
    }
    // The lower box gets the text escaped; the upper box is unchanged.
    void Encode() { encoded_ = text_; }
    // The upper box gets back the text of the last Encode, as lines each
    // followed by a line break; the cursor goes where the box sees fit.
    void Decode() {
        QString lines = encoded_;
        if (!lines.isEmpty() && !lines.endsWith(u'\n')) lines += u'\n';
        replaceAll(lines);
    }
    // Empties the text, one step even when it is empty.
    void Clear() { replaceAll(QString()); }
    void Undo() { swapFrom(undo_, redo_); }
    void Redo() { swapFrom(redo_, undo_); }

    // Units of the character before or after `at`: two for a surrogate pair.
    qsizetype CharacterBefore(qsizetype at) const {
        return at >= 2 && text_[at - 1].isLowSurrogate() && text_[at - 2].isHighSurrogate() ? 2 : 1;
    }
    qsizetype CharacterAfter(qsizetype at) const {
        return at + 1 < text_.size() && text_[at].isHighSurrogate() && text_[at + 1].isLowSurrogate() ? 2 : 1;
    }

private:
    void replaceAll(const QString& text) {
        undo_.push_back(text_);
        redo_.clear();
        text_ = text;
        position_ = anchor_ = 0;
        cursorKnown_ = false;
    }
    void replaceSelection(const QString& text) {
        if (!HasSelection() && text.isEmpty()) return;
        undo_.push_back(text_);
        redo_.clear();
        text_.replace(SelectionStart(), SelectionEnd() - SelectionStart(), text);
        position_ = anchor_ = SelectionStart() + text.size();
    }
    void swapFrom(std::vector<QString>& from, std::vector<QString>& to) {
        if (from.empty()) return;
        to.push_back(text_);
        text_ = from.back();
        from.pop_back();
        cursorKnown_ = false;
    }

    QString text_;
    qsizetype anchor_ = 0;
    qsizetype position_ = 0;
    bool cursorKnown_ = true;
    QString clipboard_;
    QString encoded_;
    std::vector<QString> undo_;
    std::vector<QString> redo_;
};

// `units` units cycling through the digits, so that a unit out of place shows.
QString Digits(qsizetype units) {
    QString text(units, Qt::Uninitialized);
    for (qsizetype i = 0; i < units; ++i) text[i] = QChar(static_cast<char16_t>(u'0' + i % 10));
    return text;
}

// The start texts, their line lengths in multiples of `segment` units plus
// a few, so that segment joins lie where short key sequences reach them.
std::vector<QString> StartTexts(qsizetype segment) {
    return {
        Digits(segment + 1) + u'\n',
        Digits(2 * segment + 3),
        Digits(segment),
        QStringLiteral("ab\n") + Digits(2 * segment) + QStringLiteral("\ncd"),
        Digits(segment - 1) + u'\n' + Digits(segment + 1) + QStringLiteral("中\n"),
    };
}

// One sequence of random steps, its texts scaled to `segment`.
class StepSource {
public:
    StepSource(unsigned seed, qsizetype segment, bool largePastes)
        : random_(seed), segment_(segment), largePastes_(largePastes) {}

    Step Next(const TextModel& model) {
        if (!model.CursorKnown()) return pick(3) == 0 ? Step::CtrlEnd : Step::Place;
        if (largePastes_ && pick(20) == 0) return Step::LargePaste;
        // The window's buttons, only where the box is the window's.
        if (largePastes_ && pick(15) == 0) {
            static constexpr Step kWindowSteps[] = {Step::Encode, Step::Decode, Step::Clear};
            return kWindowSteps[pick(std::size(kWindowSteps))];
        }
        static constexpr Step kSteps[] = {
            Step::TypeAscii, Step::TypeCjk,   Step::TypeAstral, Step::Enter,     Step::Backspace,
            Step::Backspace, Step::Delete,    Step::Delete,     Step::Left,      Step::Left,
            Step::Right,     Step::Right,     Step::ShiftLeft,  Step::ShiftRight, Step::CtrlHome,
            Step::CtrlEnd,   Step::SelectAll, Step::Copy,       Step::Cut,       Step::Paste,
            Step::Paste,     Step::Undo,      Step::Redo,       Step::Place,     Step::Place,
        };
        return kSteps[pick(std::size(kSteps))];
    }

    // A place between two characters, often a few units from where a
    // segment of a long line ends.
    qsizetype PlaceIn(const TextModel& model) {
        const QString& text = model.Text();
        qsizetype unit = 0;
        if (pick(3) > 0 && !text.isEmpty()) {
            // Near a multiple of the segment length within a line.
            const qsizetype from = pick(text.size());
            const qsizetype lineStart = text.lastIndexOf(u'\n', from) + 1;
            const qsizetype multiple = (from - lineStart) / segment_ + (pick(2) == 0 ? 0 : 1);
            unit = lineStart + multiple * segment_ + static_cast<qsizetype>(pick(5)) - 2;
        } else {
            unit = pick(text.size() + 1);
        }
        unit = std::clamp<qsizetype>(unit, 0, text.size());
        if (unit > 0 && unit < text.size() && text[unit].isLowSurrogate() && text[unit - 1].isHighSurrogate()) --unit;
        return unit;
    }

    QString PasteText() {
        switch (pick(8)) {
            case 0: return QStringLiteral("xy");
            case 1: return QStringLiteral("中文");
            case 2: return QStringLiteral("a\nb");
            case 3: return QStringLiteral("\n");
            case 4: return QString(segment_ - 1, u'p');
            case 5: return QString(segment_ + 1, u'q');
            case 6: return QString(segment_ / 2, u'r') + u'\n' + QString(segment_ + 2, u's');
            default: return QString(2 * segment_, u't');
        }
    }

    // Larger than the box pastes at once: a line break, then a long line.
    QString LargePasteText() {
        return QString(static_cast<qsizetype>(pick(5)), u'w') + u'\n' +
               QString(TTextBox::kInlinePasteUnits + 1, QChar(pick(2) == 0 ? u'L' : QChar(0x4E2D)));
    }

    // Whether the arrival at a join is from the end of the segment before it
    // rather than from the start of the one after.
    bool Coin() { return pick(2) == 0; }

    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

private:
    std::mt19937 random_;
    qsizetype segment_;
    bool largePastes_;
};

void Key(QWidget* box, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(box, key, modifiers);
}

// A key press with the given text, as a keyboard or input method sends it.
void TypeText(QWidget* box, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(box, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(box, &release);
}

// The document position of a unit of the box's text. A unit where segments
// join has several positions, one each side of every join; `later` takes
// the last of them.
int PositionOfUnit(const QTextDocument& document, qsizetype unit, bool later) {
    int position = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int length = block.length() - 1;
        const QTextBlock next = block.next();
        const bool joined = next.isValid() && ContinuesLine(next);
        if (unit < length || (unit == length && !(joined && later))) return position + static_cast<int>(unit);
        unit -= length + (joined ? 0 : 1);
        position = block.position() + block.length();
    }
    return position;
}

qsizetype LongestParagraph(const QTextDocument& document) {
    qsizetype longest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        longest = std::max<qsizetype>(longest, block.length() - 1);
    }
    return longest;
}

const char* StepName(Step step) {
    static const char* const kNames[] = {"type a", "type 中", "type 😀", "Enter", "Backspace", "Delete", "Left",
                                         "Right", "Shift+Left", "Shift+Right", "Ctrl+Home", "Ctrl+End", "Ctrl+A",
                                         "Ctrl+C", "Ctrl+X", "Ctrl+V", "large Ctrl+V", "Ctrl+Z", "redo", "click",
                                         "Encode", "Decode", "double-click clear"};
    return kNames[static_cast<int>(step)];
}

}  // namespace

class SegmentModelTest : public QObject {
    Q_OBJECT

private slots:
    void plainEditorAgreesWithTheModel_data();
    void plainEditorAgreesWithTheModel();
    void boxWithLongLinesAgreesWithTheModel_data();
    void boxWithLongLinesAgreesWithTheModel();

private:
    // Runs one seeded sequence on `box`, whose lines are cut into segments
    // of `segment` units (or, for the plain editor, are that short).
    void runSequence(QPlainTextEdit* box, unsigned seed, qsizetype segment, bool segmented, TForm1* form = nullptr);
};

void SegmentModelTest::plainEditorAgreesWithTheModel_data() {
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed = 1; seed <= QUILLBECK_SEGMENT_MODEL_SEEDS; ++seed) QTest::addRow("seed %u", seed) << seed;
}

// The model is right about the toolkit's own editor, so that a disagreement
// with the box below is the box's fault.
void SegmentModelTest::plainEditorAgreesWithTheModel() {
    QFETCH(unsigned, seed);
    QPlainTextEdit box;
    runSequence(&box, seed, 6, false);
}

void SegmentModelTest::boxWithLongLinesAgreesWithTheModel_data() {
    plainEditorAgreesWithTheModel_data();
}

void SegmentModelTest::boxWithLongLinesAgreesWithTheModel() {
    QFETCH(unsigned, seed);
    TForm1 form;
    runSequence(form.Memo1, seed, kLongestParagraph, true, &form);
}

void SegmentModelTest::runSequence(QPlainTextEdit* box, unsigned seed, qsizetype segment, bool segmented,
                                   TForm1* form) {
    StepSource source(seed, segment, segmented);
    auto* textBox = qobject_cast<TTextBox*>(box);
    // A large paste, undo or redo of the box goes on over several turns.
    const auto settle = [&] {
        while ((textBox != nullptr && textBox->IsBusy()) || (form != nullptr && form->IsBusy())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    };
    const std::vector<QString> starts = StartTexts(segment);
    const QString start = starts[source.pick(starts.size())];
    PasteIntoBox(box, start);
    box->document()->clearUndoRedoStacks();
    box->moveCursor(QTextCursor::Start);
    TextModel model(start);
    QGuiApplication::clipboard()->clear();
    if (form != nullptr) {
        // The lower box holds the start text escaped, for a Decode before any Encode.
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        settle();
        model.Encode();
    }

    const auto boxText = [&] { return segmented ? RawBoxText(box) : box->toPlainText(); };
    const auto boxCursor = [&] {
        return segmented ? CursorUnit(box) : qsizetype{box->textCursor().position()};
    };
    const auto boxSelection = [&] {
        return segmented ? SelectedBoxText(box->textCursor())
                         : box->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
    };

    QString trail;
    for (int i = 0; i < kStepsPerSeed; ++i) {
        const Step step = source.Next(model);
        trail += QString::fromUtf8(StepName(step)) + QStringLiteral(", ");
        switch (step) {
            case Step::TypeAscii: TypeText(box, QStringLiteral("Q")); model.Type(QStringLiteral("Q")); break;
            case Step::TypeCjk: TypeText(box, QStringLiteral("中")); model.Type(QStringLiteral("中")); break;
            case Step::TypeAstral:
                TypeText(box, QStringLiteral("😀"));
                model.Type(QStringLiteral("😀"));
                break;
            case Step::Enter: Key(box, Qt::Key_Return); model.Enter(); break;
            case Step::Backspace: Key(box, Qt::Key_Backspace); model.Backspace(); break;
            case Step::Delete: Key(box, Qt::Key_Delete); model.Delete(); break;
            case Step::Left: Key(box, Qt::Key_Left); model.Left(false); break;
            case Step::Right: Key(box, Qt::Key_Right); model.Right(false); break;
            case Step::ShiftLeft: Key(box, Qt::Key_Left, Qt::ShiftModifier); model.Left(true); break;
            case Step::ShiftRight: Key(box, Qt::Key_Right, Qt::ShiftModifier); model.Right(true); break;
            case Step::CtrlHome: Key(box, Qt::Key_Home, Qt::ControlModifier); model.Place(0); break;
            case Step::CtrlEnd: Key(box, Qt::Key_End, Qt::ControlModifier); model.Place(model.Text().size()); break;
            case Step::SelectAll: Key(box, Qt::Key_A, Qt::ControlModifier); model.SelectAll(); break;
            case Step::Copy: Key(box, Qt::Key_C, Qt::ControlModifier); model.Copy(); break;
            case Step::Cut: Key(box, Qt::Key_X, Qt::ControlModifier); model.Cut(); break;
            case Step::Paste: {
                const QString text = source.PasteText();
                trail += QString::number(text.size()) + QStringLiteral(" units, ");
                QGuiApplication::clipboard()->setText(text);
                Key(box, Qt::Key_V, Qt::ControlModifier);
                model.Paste(text);
                break;
            }
            case Step::LargePaste: {
                const QString text = source.LargePasteText();
                QGuiApplication::clipboard()->setText(text);
                Key(box, Qt::Key_V, Qt::ControlModifier);
                settle();
                model.LargePaste(text);
                break;
            }
            case Step::Undo:
                Key(box, Qt::Key_Z, Qt::ControlModifier);
                settle();
                model.Undo();
                break;
            case Step::Redo:
                // Ctrl+Y redoes in the box; the toolkit's editor knows only Ctrl+Shift+Z.
                if (segmented && i % 2 == 0) {
                    Key(box, Qt::Key_Y, Qt::ControlModifier);
                } else {
                    Key(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                }
                settle();
                model.Redo();
                break;
            case Step::Encode:
                QTest::mouseClick(form->Button3, Qt::LeftButton);
                settle();
                model.Encode();
                break;
            case Step::Decode:
                QTest::mouseClick(form->Button6, Qt::LeftButton);
                settle();
                model.Decode();
                break;
            case Step::Clear:
                form->Memo1DblClick();
                settle();
                model.Clear();
                break;
            case Step::Place: {
                const qsizetype unit = source.PlaceIn(model);
                const bool later = source.Coin();
                trail += QString::number(unit) + (later ? QStringLiteral(" late, ") : QStringLiteral(", "));
                QTextCursor cursor(box->document());
                cursor.setPosition(segmented ? PositionOfUnit(*box->document(), unit, later) : static_cast<int>(unit));
                box->setTextCursor(cursor);
                model.Place(unit);
                break;
            }
        }
        // Any step may go on over several turns (a copy or removal of a large
        // selection works in pieces of a few milliseconds, so more of them on
        // a busy machine): it ends before the box is compared.
        settle();
        // Every change is an undo step of its own, as after a save: the
        // toolkit would otherwise merge typing into one.
        box->document()->setModified(false);

        const QByteArray where = QStringLiteral("seed %1, step %2: %3").arg(seed).arg(i).arg(trail).toUtf8();
        QVERIFY2(boxText() == model.Text(), where.constData());
        if (model.CursorKnown()) {
            QVERIFY2(boxCursor() == model.Position(), where.constData());
            QVERIFY2(boxSelection() == model.Selected(), where.constData());
        }
        if (step == Step::Copy || step == Step::Cut) {
            QVERIFY2(QGuiApplication::clipboard()->text() == model.Clipboard(), where.constData());
        }
        if (segmented) QVERIFY2(LongestParagraph(*box->document()) <= segment, where.constData());
    }

    // Undo all, then redo all, through the box's keys.
    const auto canUndo = [&] {
        return textBox != nullptr ? textBox->History().CanUndo() : box->document()->isUndoAvailable();
    };
    const auto canRedo = [&] {
        return textBox != nullptr ? textBox->History().CanRedo() : box->document()->isRedoAvailable();
    };
    // Ctrl+Z walks back through every step to the first text, and redo
    // forward through every step to the last that redo reaches. (A key may
    // make more than one step of the toolkit's, so the steps are not
    // compared one by one.)
    TextModel endModel = model;
    while (endModel.CanUndo()) endModel.Undo();
    while (canUndo()) {
        Key(box, Qt::Key_Z, Qt::ControlModifier);
        settle();
    }
    QCOMPARE(boxText(), endModel.Text());
    QCOMPARE(boxText(), start);
    while (endModel.CanRedo()) endModel.Redo();
    while (canRedo()) {
        Key(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        settle();
    }
    QCOMPARE(boxText(), endModel.Text());
}

QTEST_MAIN(SegmentModelTest)
#include "segment_model_test.moc"
