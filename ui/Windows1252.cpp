#include "Windows1252.h"

#include <QList>
#include <array>

namespace {

// The characters of the bytes 0x80 to 0x9F. The five bytes the code page
// leaves unassigned keep their C1 control characters, so that nothing is lost.
constexpr std::array<char16_t, 32> kHighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

constexpr unsigned char kRangeStart = 0x80;
constexpr unsigned char kRangeEnd = 0x9F;

char16_t CharacterOf(unsigned char byte) {
    if (byte >= kRangeStart && byte <= kRangeEnd) return kHighControlRange[byte - kRangeStart];
    return byte;
}

char ByteOf(char32_t character) {
    constexpr char kUnrepresentable = '?';
    for (std::size_t i = 0; i < kHighControlRange.size(); ++i) {
        if (kHighControlRange[i] == character) return static_cast<char>(kRangeStart + i);
    }
    const bool sameAsLatin1 = character <= 0xFF && !(character >= kRangeStart && character <= kRangeEnd);
    return sameAsLatin1 ? static_cast<char>(character) : kUnrepresentable;
}

}  // namespace

QString FromWindows1252(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (char byte : bytes) text.append(QChar(CharacterOf(static_cast<unsigned char>(byte))));
    return text;
}

std::string ToWindows1252(const QString& text) {
    std::string bytes;
    // One "?" for a character outside the basic plane, not one for each half.
    for (char32_t character : text.toUcs4()) bytes.push_back(ByteOf(character));
    return bytes;
}
