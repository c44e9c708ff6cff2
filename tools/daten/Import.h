#pragma once
// From the cards of an exchange file to the records that importing appends,
// and the report of every card that could not be taken as it was.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "CardTexts.h"
#include "store/AddressRecord.h"

enum class TExchangeFormat { VCard, Csv };

struct TFieldChange {
    TRecordField Field;
    bool Cut;
    bool Replaced;
    bool LinesJoined;
};

struct TCardChange {
    std::size_t Number;  // counted from 1 in the order of the file
    std::string Name;    // UTF-8, as the file had it
    std::vector<TFieldChange> Fields;
};

struct TImportPlan {
    std::vector<TAddressRecord> Records;  // the unused bytes zero
    std::vector<TCardChange> Changes;
};

// Without a format given, a file that starts with "BEGIN:VCARD" is a vCard file, any other CSV.
std::vector<TCardTexts> ReadCards(std::string_view bytes, std::optional<TExchangeFormat> format);

TImportPlan PlanImport(const std::vector<TCardTexts>& cards);

// One line for each changed card.
void WriteChanges(std::ostream& out, const TImportPlan& plan);

// The text as a terminal may show it: control characters, C1 ones too, become spaces.
std::string Printable(std::string_view utf8);
