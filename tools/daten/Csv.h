#pragma once
// CSV as spreadsheets exchange it (RFC 4180). Writing gives UTF-8 with a
// byte-order mark, a header row of the field labels and CR LF line ends.
// Reading takes quoted fields with line breaks; libcsv does the parsing.
// What the columns mean is left to CsvContacts.

#include <string>
#include <string_view>
#include <vector>

#include "CardTexts.h"
#include "store/AddressRecord.h"

inline constexpr std::array<const char*, 5> kFieldLabels = {"Name", "Anschrift", "Postleitzahl / Ort",
                                                            "Telefon", "Notizen"};

std::string CsvOf(const std::vector<TAddressRecord>& records, char separator);

// One row, quoted where a cell needs it, with CR LF at its end.
void AppendCsvRow(std::string& out, const std::vector<std::string>& cells, char separator);

using TCsvRow = std::vector<std::string>;

// Every row, the header too; raises DataError when the text cannot be parsed.
std::vector<TCsvRow> ParseCsv(std::string_view utf8, char separator);
