#include "NoteText.h"

#include "StorableText.h"
#include "Windows1252.h"

QString WithLineFeeds(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : text) {
        if (IsLineBreak(c)) c = u'\n';
    }
    return text;
}

QString NoteLines(std::string_view note) { return WithLineFeeds(FromWindows1252(note)); }
