#pragma once
// Turns an imported UTF-8 text into what a field of the record can hold:
// Windows-1252, line breaks as the program writes them, no more characters
// than the field's capacity. Says what had to change, for the import's report.

#include <string>
#include <string_view>

#include "store/AddressRecord.h"

struct TFieldFit {
    std::string Bytes;         // Windows-1252, at most the field's capacity
    bool Cut = false;          // characters beyond the capacity were dropped
    bool Replaced = false;     // characters Windows-1252 has not became "?"
    bool LinesJoined = false;  // line breaks of a one-line field became spaces

    bool Changed() const { return Cut || Replaced || LinesJoined; }
};

TFieldFit FitToField(TRecordField field, std::string_view utf8);
// The same into fit, whose Bytes keep their room from one text to the next.
void FitToField(TRecordField field, std::string_view utf8, TFieldFit& fit);
// Whether the text fits without a cut, as FitToField would say, mostly without converting it.
bool FitsInField(TRecordField field, std::string_view utf8);
