#pragma once
// Conversions between the data file's Windows-1252 and the character sets of
// the exchange formats. The record's side goes by the record's own table
// (store/RecordText.h), in which the five byte values that Windows-1252 leaves
// undefined travel as the control characters of the same number, so that no
// byte of a record is lost; the other character sets an import can name are
// done by the C library's iconv.

#include <optional>
#include <string>
#include <string_view>

std::string Utf8FromWindows1252(std::string_view bytes);

struct TWindows1252Text {
    std::string Bytes;
    bool Replaced = false;  // some character had no place in Windows-1252 and became "?"
};
// Invalid UTF-8 is replaced like a character that Windows-1252 cannot hold.
TWindows1252Text Windows1252FromUtf8(std::string_view utf8);

bool IsUtf8(std::string_view bytes);

// Text in the named character set as UTF-8; nothing when the set is unknown
// or the bytes are not valid in it.
std::optional<std::string> Utf8FromCharset(std::string_view bytes, const std::string& charset);

// Taken as UTF-8 when it is valid UTF-8, otherwise as Windows-1252.
std::string Utf8FromDetected(std::string_view bytes);

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The bytes without a UTF-8 byte-order mark in front.
std::string_view WithoutByteOrderMark(std::string_view bytes);

// The text with ASCII letters in upper case, for names that ignore case.
std::string UpperAscii(std::string_view text);
