#pragma once
// Importing the same file twice should not double the book: a card whose
// five texts, as they would be stored, equal a record of the data file or
// an earlier card of the same import is a repeat. An import's cards are few
// beside the records a data file can hold, so the index is built over the
// cards, and the data file's records are streamed past it, each hashed where
// it was read; a record whose hash matches a card's is compared byte by byte.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/AddressRecord.h"

enum class TRepeatOf { Record, Card };

struct TRepeat {
    TRepeatOf Of;
    std::size_t Number;  // of the record in the file or of the earlier card, counted from 1
};

struct TRepeatedCard {
    std::size_t Card;  // counted from 1 in the order of the file
    std::string Name;  // as the report shows it
    TRepeat Repeat;
};

// The cards an import would append, kept as their stored texts (a length
// byte and the text of each field, a third of a record on the average) and
// their names, so that the import file is read only once.
class TNewCards {
public:
    // Room for the texts of cards read from a file of that many bytes, which
    // their stored texts seldom outgrow; reserved, not yet touched, so that
    // the texts are not copied again and again as they grow.
    void ReserveFor(std::size_t fileBytes) { texts_.reserve(fileBytes); }
    // The next card, in the order of the file, as it would be stored.
    void Add(const TAddressRecord& record, std::size_t cardNumber, std::string_view name);
    std::size_t Count() const { return cards_.size(); }

    // The next record of the data file, in the file's order.
    void CompareRecord(const TAddressRecord& record);
    // Once every record has been compared: the cards that equal a record of
    // the file (the first of equal ones is named) or an earlier card that
    // equals none, in the order of the file.
    std::vector<TRepeatedCard> Repeats() const;

    // Each card as its record, in the order of the file; the repeats left
    // out when asked to.
    void ForEach(bool withoutRepeats, const std::function<void(const TAddressRecord&)>& write) const;

private:
    // Offsets and numbers of one import: its file holds at most 64 MiB, and
    // no data file more than 4,210,752 records, so 32 bits hold them all
    // and a million cards take a third less memory.
    using TIndex = std::uint32_t;
    static constexpr TIndex kNone = static_cast<TIndex>(-1);
    struct TCard {
        TIndex Texts;  // where its texts start
        TIndex Number;
        TIndex Name, NameSize;
        TIndex SameAs = kNone;        // the first earlier card with the same texts
        TIndex NextWithHash = kNone;  // the next card of other texts with the same hash
        TIndex FirstRecord = 0;       // the first record of the file it equals, from 1
        std::uint64_t Hash = 0;
    };

    std::string_view TextsOf(const TCard& card) const;
    bool IsRepeat(const TCard& card) const;
    // The first card of that hash, or kNone.
    std::size_t FirstWithHash(std::uint64_t hash) const;
    void IndexHash(std::size_t card);

    // Open addressing, never more than half full: each slot the number of
    // the first card of a hash, plus one, or 0, and the hash's low 32 bits,
    // which tell a slot of another hash and place the card again when the
    // table grows without a look at the card (most lookups find no card, and
    // the cards of a large import lie far apart in memory).
    struct TSlot {
        TIndex Card = 0;
        std::uint32_t HashBits = 0;
    };
    void Place(TSlot slot);

    // One bit for each hash of a Name the cards have, sixteen bits a card:
    // a record of another Name cannot equal a card, so most records of a
    // large file are passed after a look at one field. Built anew when
    // cards were added since.
    void FilterNames();
    bool MayBeACardsName(const TAddressRecord& record) const;

    std::string texts_;
    std::string names_;
    std::vector<TCard> cards_;
    std::vector<TSlot> slots_;
    std::vector<std::uint64_t> nameFilter_;
    std::size_t filteredCards_ = 0;
    std::size_t hashes_ = 0;
    std::size_t recordsCompared_ = 0;
};
