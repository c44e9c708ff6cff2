#pragma once
// The records hold their texts in Windows-1252, one byte a character; the
// windows show QString. These two turn one into the other by the record's own
// table (store/RecordText.h), and are the only place in the windows where text
// changes form. Every byte has a character, so bytes read from a file come
// back unchanged when they are written again.

#include <QString>
#include <string>
#include <string_view>

QString FromWindows1252(std::string_view bytes);
// A character that Windows-1252 cannot hold becomes "?".
std::string ToWindows1252(const QString& text);
