#pragma once
// From the cards of an exchange file to the records that importing appends,
// and the report of every card that could not be taken as it was.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "CardTexts.h"
#include "ReadNotes.h"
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

// Without a format given, a file that starts with "BEGIN:VCARD" (or a stray
// "END:VCARD") is a vCard file, any other CSV. A file in UTF-16 with its
// byte-order mark is read as its UTF-8.
void ReadCards(std::string_view bytes, std::optional<TExchangeFormat> format, TReadNotes& notes,
               const TCardRead& cardRead);

// Fits card after card into records, keeping only the changes, so that an
// import need not hold its records in memory.
class TImportPlanner {
public:
    TAddressRecord Fit(const TCardTexts& card);
    std::size_t Cards() const { return cards_; }
    const std::vector<TCardChange>& Changes() const { return changes_; }

private:
    std::size_t cards_ = 0;
    std::vector<TCardChange> changes_;
};

TImportPlan PlanImport(const std::vector<TCardTexts>& cards);

// One line for each changed card.
void WriteChanges(std::ostream& out, const std::vector<TCardChange>& changes);
