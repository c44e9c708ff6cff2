// The repeats an import skips: its cards compared with the data file's
// records as they stream past, and with each other.

#include <gtest/gtest.h>

#include <cstring>

#include "exchange/Duplicates.h"
#include "support/TempDirectory.h"

namespace {

struct TRepeatCase {
    const char* What;
    std::vector<TAddressRecord> Records;  // of the data file, in order
    std::vector<TAddressRecord> Cards;    // numbered 1, 2, … in order
    // What each repeating card repeats: card number, record (R) or card (C), its number.
    std::vector<std::tuple<std::size_t, char, std::size_t>> Repeats;
};

TAddressRecord NameAndStreet(const std::string& name, const std::string& street) {
    return MakeRecord({name, street, "", "", ""});
}

// A record whose length byte of Name runs on past its capacity into Anschrift.
TAddressRecord RunningOn() {
    TAddressRecord record = NamedRecord(std::string(50, 'a'));
    record.Bytes[0] = 60;
    return record;
}

// Thousands of records of other names, the card's Name with another
// street, then the card itself.
std::vector<TAddressRecord> ManyRecordsThenTheCard(const TAddressRecord& card) {
    std::vector<TAddressRecord> records;
    for (int i = 0; i < 5000; ++i) records.push_back(NameAndStreet("Name " + std::to_string(i), "Weg"));
    records.push_back(NameAndStreet(card.Text(TRecordField::Name), "Anderer Weg"));
    records.push_back(card);
    return records;
}

TEST(NewCardsTest, RepeatsOfRecordsAndOfEarlierCards) {
    const TAddressRecord eins = NamedRecord("Eins"), zwei = NamedRecord("Zwei"), drei = NamedRecord("Drei");
    const TAddressRecord hans = NameAndStreet("Hans", "Weg");
    const TRepeatCase cases[] = {
        {"none", {eins}, {zwei, drei}, {}},
        {"the first of equal records is named", {zwei, eins, eins}, {eins}, {{1, 'R', 2}}},
        {"an earlier card", {}, {eins, zwei, eins, eins}, {{3, 'C', 1}, {4, 'C', 1}}},
        {"a card like an earlier one that repeats a record repeats the record",
         {drei, eins},
         {eins, eins},
         {{1, 'R', 2}, {2, 'R', 2}}},
        {"the same letters with the fields' boundaries elsewhere",
         {NameAndStreet("ab", "c")},
         {NameAndStreet("a", "bc"), NameAndStreet("ab", "c")},
         {{2, 'R', 1}}},
        {"among thousands of others", ManyRecordsThenTheCard(hans), {zwei, hans}, {{2, 'R', 5002}}},
        {"a length byte that runs on is the record's own text",
         {RunningOn()},
         {NamedRecord(std::string(50, 'a'))},
         {}},
    };
    for (const TRepeatCase& c : cases) {
        TNewCards cards;
        for (std::size_t i = 0; i < c.Cards.size(); ++i) cards.Add(c.Cards[i], i + 1, "Karte");
        for (const TAddressRecord& record : c.Records) cards.CompareRecord(record);
        std::vector<std::tuple<std::size_t, char, std::size_t>> found;
        for (const TRepeatedCard& repeat : cards.Repeats()) {
            found.emplace_back(repeat.Card, repeat.Repeat.Of == TRepeatOf::Record ? 'R' : 'C',
                               repeat.Repeat.Number);
        }
        EXPECT_EQ(found, c.Repeats) << c.What;
    }
}

TEST(NewCardsTest, CardsComeBackAsTheRecordsTheyWere) {
    // Every field full, and a note with line breaks: nothing of it may be lost on the way.
    const TAddressRecord full = MakeRecord({std::string(50, 'N'), std::string(100, 'A'), std::string(50, 'P'),
                                            std::string(50, 'T'), std::string(253, 'x') + "\r\n"});
    const std::vector<TAddressRecord> given = {
        full, NamedRecord("Eins"), MakeRecord({"", "", "", "", "Nur Notiz"}), NamedRecord("Eins")};
    TNewCards cards;
    for (std::size_t i = 0; i < given.size(); ++i) cards.Add(given[i], i + 1, "");
    for (const bool withoutRepeats : {false, true}) {
        std::vector<TAddressRecord> written;
        cards.ForEach(withoutRepeats, [&](const TAddressRecord& record) { written.push_back(record); });
        ASSERT_EQ(written.size(), withoutRepeats ? 3u : 4u);
        for (std::size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ(std::memcmp(written[i].Bytes, given[i].Bytes, kRecordSize), 0) << i;
    }
}

}  // namespace
