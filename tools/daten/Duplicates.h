#pragma once
// Importing the same file twice should not double the book: a card whose
// five texts, as they would be stored, equal a record of the data file or
// an earlier card of the same import is a repeat.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/AddressRecord.h"

enum class TRepeatOf { Record, Card };

struct TRepeat {
    TRepeatOf Of;
    std::size_t Number;  // of the record in the file or of the earlier card, counted from 1
};

class TRepeatedCards {
public:
    explicit TRepeatedCards(const std::vector<TAddressRecord>& existing);

    // What the card repeats; a card that repeats nothing is remembered for the later ones.
    std::optional<TRepeat> Find(const TAddressRecord& record, std::size_t cardNumber);

private:
    std::unordered_map<std::string, std::size_t> records_;
    std::unordered_map<std::string, std::size_t> cards_;
};
