#pragma once
// CSV as spreadsheets exchange it (RFC 4180). Writing gives UTF-8 with a
// byte-order mark, a header row of the field labels and CR LF line ends.
// Reading takes UTF-8 or Windows-1252 (told apart by the bytes), ";" or ","
// between fields, quoted fields with line breaks, and finds the fields by
// the labels in the header row; libcsv writes, our own parser reads, as it
// must know the line of every row.

#include <string>
#include <string_view>
#include <vector>

#include "CardTexts.h"
#include "ReadNotes.h"
#include "store/AddressRecord.h"

inline constexpr std::array<const char*, 5> kFieldLabels = {"Name", "Anschrift", "Postleitzahl / Ort",
                                                            "Telefon", "Notizen"};

std::string CsvOf(const std::vector<TAddressRecord>& records, char separator);

// Hands every row after the header to cardRead as soon as it is read, and
// what reading noticed to notes; raises DataError when the header names none
// of the fields or a quote is never closed.
void ReadCsv(std::string_view bytes, TReadNotes& notes, const TCardRead& cardRead);
// All rows at once, the notes left out.
std::vector<TCardTexts> ReadCsv(std::string_view bytes);
