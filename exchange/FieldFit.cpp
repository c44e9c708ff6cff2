#include "FieldFit.h"

#include "exchange/Charset.h"
#include "store/RecordText.h"

namespace {

bool HasLineBreak(std::string_view text) {
    return text.find('\r') != std::string_view::npos || text.find('\n') != std::string_view::npos;
}

// A CR or LF that is not one of a pair CR LF.
bool HasLoneLineBreak(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') return true;
        if (text[i] != '\r') continue;
        if (i + 1 == text.size() || text[i + 1] != '\n') return true;
        ++i;
    }
    return false;
}

// Notes keep their lines, separated by CR LF as the program's memo writes
// them; the one-line fields get a space for each line break.
std::string WithLineBreaks(std::string_view text, std::string_view lineBreak, bool& hadBreak) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += lineBreak;
        hadBreak = true;
    }
    return out;
}

// The first characters of the text, as many as give the field's capacity
// and one more: each gives at least one byte in the field, so what is cut
// off here would be cut later anyway, and an 8 MiB note is never converted whole.
std::string_view FirstCharacters(std::string_view utf8, std::size_t count) {
    // Fewer bytes are fewer characters.
    if (utf8.size() <= count) return utf8;
    std::size_t end = 0;
    for (std::size_t taken = 0; end < utf8.size() && taken < count;) {
        // Only a lead byte of 0xF3 can start a tag character.
        const bool tag = utf8[end] == '\xF3' && StartsWithTagCharacter(utf8.substr(end));
        taken += tag ? 0 : 1;
        const bool pair = utf8[end] == '\r' && end + 1 < utf8.size() && utf8[end + 1] == '\n';
        end += pair ? 2 : 1;
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
    }
    return utf8.substr(0, end);
}

}  // namespace

void FitToField(TRecordField field, std::string_view utf8, TFieldFit& fit) {
    const bool isNote = field == TRecordField::Notizen;
    bool hadBreak = false;
    const std::size_t capacity = LayoutOf(field).Capacity;
    const std::string_view first = FirstCharacters(utf8, capacity + 1);
    // A note whose line breaks are all CR LF already has them as the field keeps them.
    std::string lines;
    if (isNote ? HasLoneLineBreak(first) : HasLineBreak(first))
        lines = WithLineBreaks(first, isNote ? "\r\n" : " ", hadBreak);
    fit.LinesJoined = hadBreak && !isNote;
    std::string& bytes = fit.Bytes;
    bytes.clear();
    fit.Replaced = AppendWindows1252(bytes, lines.empty() ? first : std::string_view(lines));
    fit.Cut = bytes.size() > capacity;
    bytes.resize(FittingLength(bytes, capacity));
}

TFieldFit FitToField(TRecordField field, std::string_view utf8) {
    TFieldFit fit;
    FitToField(field, utf8, fit);
    return fit;
}

bool FitsInField(TRecordField field, std::string_view utf8) {
    // No character gives more bytes in the record than in UTF-8, but a lone
    // CR or LF of a note, which becomes CR LF: at most twice as many.
    const std::size_t capacity = LayoutOf(field).Capacity;
    const bool isNote = field == TRecordField::Notizen;
    if (isNote && 2 * utf8.size() <= capacity) return true;
    const bool mayGrow = isNote && HasLoneLineBreak(utf8);
    if (!mayGrow && utf8.size() <= capacity) return true;
    return !FitToField(field, utf8).Cut;
}
