#include "StorableText.h"

#include <algorithm>
#include <string>

#include "Windows1252.h"
#include "store/RecordText.h"

namespace {

QString FirstLine(const QString& text) {
    const auto lineEnd = std::find_if(text.begin(), text.end(), IsLineBreak);
    return text.left(lineEnd - text.begin());
}

// The bytes a record holds for a text, each line break as CR LF.
std::string StoredBytes(const QString& text) {
    std::string bytes;
    for (QChar c : text) {
        if (IsLineBreak(c)) {
            bytes += "\r\n";
        } else {
            bytes.push_back(static_cast<char>(ByteOf(c.unicode()).value_or(kNoSuchCharacter)));
        }
    }
    return bytes;
}

}  // namespace

QString StorableText(const QString& text) { return FromWindows1252(ToWindows1252(text)); }

bool IsLineBreak(QChar c) {
    return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

int StoredLength(const QString& text) { return static_cast<int>(StoredBytes(text).size()); }

QString FittingBeginning(const QString& storable, int room) {
    std::size_t fitting = FittingLength(StoredBytes(storable), static_cast<std::size_t>(std::max(room, 0)));
    qsizetype taken = 0;
    for (; fitting > 0; ++taken) fitting -= IsLineBreak(storable[taken]) ? 2 : 1;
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
