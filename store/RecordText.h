#pragma once
// The rules for the texts of a record, in one place for the windows, the
// search and the data tool: which character each byte stands for
// (Windows-1252), how letter case is ignored (ASCII letters only, as the
// program always did), and how a text is cut to a field's capacity.

#include <string_view>

// An ASCII capital becomes its small letter; every other byte stays.
constexpr char FoldedAsciiCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);
