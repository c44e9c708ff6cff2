#include "FieldFit.h"

#include "Charset.h"
#include "store/RecordText.h"

namespace {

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

}  // namespace

TFieldFit FitToField(TRecordField field, std::string_view utf8) {
    TFieldFit fit;
    const bool isNote = field == TRecordField::Notizen;
    bool hadBreak = false;
    const std::string lines = WithLineBreaks(utf8, isNote ? "\r\n" : " ", hadBreak);
    fit.LinesJoined = hadBreak && !isNote;
    TWindows1252Text text = Windows1252FromUtf8(lines);
    fit.Replaced = text.Replaced;
    std::string& bytes = text.Bytes;
    const std::size_t capacity = LayoutOf(field).Capacity;
    fit.Cut = bytes.size() > capacity;
    bytes.resize(FittingLength(bytes, capacity));
    fit.Bytes = std::move(bytes);
    return fit;
}
