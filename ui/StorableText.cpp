#include "StorableText.h"

#include <algorithm>

#include "Windows1252.h"

namespace {

QString FirstLine(const QString& text) {
    const auto lineEnd =
        std::find_if(text.begin(), text.end(), [](QChar c) { return c == u'\r' || IsLineBreak(c); });
    return text.left(lineEnd - text.begin());
}

}  // namespace

QString StorableText(const QString& text) { return FromWindows1252(ToWindows1252(text)); }

bool IsLineBreak(QChar c) {
    return c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

int StoredLength(const QString& text) {
    int length = 0;
    for (QChar c : text) length += IsLineBreak(c) ? 2 : 1;
    return length;
}

QString FittingBeginning(const QString& storable, int room) {
    qsizetype taken = 0;
    for (; taken < storable.size(); ++taken) {
        const int cost = IsLineBreak(storable[taken]) ? 2 : 1;
        if (cost > room) break;
        room -= cost;
    }
    return storable.left(taken);
}

TStorableTextValidator::TStorableTextValidator(int limit, QObject* parent)
    : QValidator(parent), limit_(limit) {}

QValidator::State TStorableTextValidator::validate(QString& input, int& position) const {
    // Every change leaves the cursor behind what it inserted: the text after
    // the cursor is kept, and so is the beginning shared with the text before.
    const QString tail = StorableText(input.mid(position));
    const QString head = input.left(position);
    const qsizetype oldHeadLength = std::max<qsizetype>(0, accepted_.size() - tail.size());
    qsizetype kept = 0;
    while (kept < head.size() && kept < oldHeadLength && head[kept] == accepted_[kept]) ++kept;
    const QString inserted = StorableText(FirstLine(head.mid(kept)));
    const int room = limit_ - StoredLength(head.left(kept)) - StoredLength(tail);
    const QString newHead = head.left(kept) + FittingBeginning(inserted, room);
    input = newHead + tail;
    position = static_cast<int>(newHead.size());
    accepted_ = input;
    return Acceptable;
}
