#include "LimitedMemo.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

#include "NoteText.h"
#include "StorableText.h"
#include "Windows1252.h"

namespace {

// Tells typed characters from the control characters of keys such as
// Backspace; a character outside the basic plane comes as two halves.
bool IsTypedText(const QString& text) { return !text.isEmpty() && QChar::isPrint(text.toUcs4().front()); }

// Ctrl or Meta chords are commands even when the key event carries a letter;
// Ctrl with Alt is how some keyboards type AltGr characters.
bool IsCommandChord(Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::MetaModifier) return true;
    return (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
}

}  // namespace

TLimitedMemo::TLimitedMemo(int limit, QWidget* parent) : QPlainTextEdit(parent), limit_(limit) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
}

std::string TLimitedMemo::Note() const {
    // The raw text keeps no-break spaces, which are characters of the note.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return ToWindows1252(text);
}

void TLimitedMemo::SetNote(const std::string& note) { setPlainText(NoteLines(note)); }

QString TLimitedMemo::Fitting(const QString& text) const {
    const int used = StoredLength(document()->toRawText()) - StoredLength(textCursor().selectedText());
    return FittingBeginning(StorableText(WithLineFeeds(text)), limit_ - used);
}

void TLimitedMemo::InsertFitting(const QString& text) {
    const QString fitting = Fitting(text);
    if (!fitting.isEmpty()) insertPlainText(fitting);
}

void TLimitedMemo::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        // Taken here, so that the dialog does not close.
        event->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        InsertFitting(QStringLiteral("\n"));
        event->accept();
        return;
    }
    const QString text = event->text();
    if (IsTypedText(text) && !IsCommandChord(event->modifiers())) {
        InsertFitting(text);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TLimitedMemo::inputMethodEvent(QInputMethodEvent* event) {
    if (event->commitString().isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent fitted(event->preeditString(), event->attributes());
    fitted.setCommitString(Fitting(event->commitString()), event->replacementStart(),
                           event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&fitted);
}

void TLimitedMemo::insertFromMimeData(const QMimeData* source) {
    if (source->hasText()) InsertFitting(source->text());
}
