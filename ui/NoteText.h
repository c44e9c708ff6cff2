#pragma once
// The note of a record as the multi-line fields show it. The program stores
// a line break as CR LF, but a note from another program or a pasted text
// may break its lines otherwise; every window shows all of them alike.

#include <QString>
#include <string_view>

// Each line break, CR LF, a lone CR or LF, a line or a paragraph separator,
// as one '\n'.
QString WithLineFeeds(QString text);

// The note's bytes as lines joined by '\n'.
QString NoteLines(std::string_view note);
