#include "Windows1252.h"

#include <QList>

#include "store/RecordText.h"

QString FromWindows1252(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    // Every character of the code page lies in the basic plane: one QChar each.
    for (char byte : bytes)
        text.append(QChar(static_cast<char16_t>(CharacterOf(static_cast<unsigned char>(byte)))));
    return text;
}

std::string ToWindows1252(const QString& text) {
    std::string bytes;
    // One "?" for a character outside the basic plane, not one for each half.
    for (char32_t character : text.toUcs4()) {
        if (IsTagCharacter(character)) continue;
        bytes.push_back(static_cast<char>(ByteOf(character).value_or(kNoSuchCharacter)));
    }
    return bytes;
}
