#pragma once
// Text as a record will hold it. The entry fields keep their text in this
// form as it is typed, pasted or dropped, so that what the user sees is what
// gets stored and their limits count the stored characters.

#include <QValidator>

// Each character that Windows-1252 cannot hold becomes "?", one "?" also for
// a character outside the basic plane.
QString StorableText(const QString& text);

// CR, LF and the Unicode line and paragraph separators.
bool IsLineBreak(QChar c);
// The characters a text takes in a record field: a line break is stored as CR LF.
int StoredLength(const QString& text);
// The longest beginning of a storable text that takes no more than room
// characters; a line break is taken whole or not at all, as the record's rule
// for cutting a text says (store/RecordText.h).
QString FittingBeginning(const QString& storable, int room);

// Keeps a one-line edit to at most limit storable characters, of the first
// line of what arrives. What arrives is cut to the room that is left, the
// way a limited text field takes a paste, rather than the text's end.
class TStorableTextValidator : public QValidator {
    Q_OBJECT
public:
    TStorableTextValidator(int limit, QObject* parent);
    State validate(QString& input, int& position) const override;

private:
    int limit_;
    // The line edit's text as this validator last left it; what the user
    // changed is told apart from it.
    mutable QString accepted_;
};
