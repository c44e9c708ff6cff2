#include <gtest/gtest.h>

#include <cstring>

#include "store/AddressRecord.h"

namespace {

struct TPutCase {
    const char* Label;
    TRecordField Field;
    std::string Text;
    std::size_t StoredLength;
};

class AddressRecordPut : public testing::TestWithParam<TPutCase> {};

TEST_P(AddressRecordPut, KeepsWhatTheFieldHolds) {
    const TPutCase& c = GetParam();
    TAddressRecord record{};
    record.SetText(c.Field, c.Text);
    EXPECT_EQ(record.Bytes[LayoutOf(c.Field).Offset], c.StoredLength);
    EXPECT_EQ(record.Text(c.Field), c.Text.substr(0, c.StoredLength));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressRecordPut,
    testing::Values(TPutCase{"NameOf50", TRecordField::Name, std::string(50, 'n'), 50},
                    TPutCase{"NameOf51", TRecordField::Name, std::string(51, 'n'), 50},
                    TPutCase{"Empty", TRecordField::Telefon, "", 0},
                    TPutCase{"AnschriftOf101", TRecordField::Anschrift, std::string(101, 'a'), 100},
                    TPutCase{"PlzOrtOf50", TRecordField::PlzOrt, std::string(50, 'p'), 50},
                    TPutCase{"ThreeLineNote", TRecordField::Notizen, "a\r\nb\r\nc", 7},
                    TPutCase{"NoteOf300", TRecordField::Notizen, std::string(300, 'x'), 255},
                    TPutCase{"HighBytes", TRecordField::Name, "M\xFC" "ller \x80", 8}),
    [](const testing::TestParamInfo<TPutCase>& info) { return info.param.Label; });

TEST(AddressRecord, FieldsLieWhereTheFileHasThem) {
    TAddressRecord record{};
    record.SetText(TRecordField::Name, "N");
    record.SetText(TRecordField::Anschrift, "A");
    record.SetText(TRecordField::PlzOrt, "P");
    record.SetText(TRecordField::Telefon, "T");
    record.SetText(TRecordField::Notizen, "Z");
    for (auto [offset, letter] : {std::pair{0, 'N'}, {51, 'A'}, {152, 'P'}, {203, 'T'}, {254, 'Z'}}) {
        EXPECT_EQ(record.Bytes[offset], 1) << offset;
        EXPECT_EQ(record.Bytes[offset + 1], letter) << offset;
    }
}

TEST(AddressRecord, ShorterTextLeavesTheRestOfTheFieldAlone) {
    TAddressRecord record{};
    record.SetText(TRecordField::Name, "Hildegard");
    record.SetText(TRecordField::Name, "Udo");
    EXPECT_EQ(record.Text(TRecordField::Name), "Udo");
    EXPECT_EQ(std::memcmp(record.Bytes + 4, "degard", 6), 0);
    EXPECT_EQ(record.Bytes[51], 0);
}

TEST(AddressRecord, OversizedLengthByteRunsIntoTheNextFieldButStaysInside) {
    TAddressRecord record{};
    record.SetText(TRecordField::Anschrift, "Weg 1");
    record.Bytes[0] = 60;  // the name claims more than its 50 characters
    const std::string name = record.Text(TRecordField::Name);
    ASSERT_EQ(name.size(), 60u);
    EXPECT_EQ(name.substr(50, 6), "\x05Weg 1");

    std::memset(record.Bytes, 0xFF, sizeof record.Bytes);
    for (TRecordField field : kRecordFields) EXPECT_EQ(record.Text(field).size(), 255u);
}

}  // namespace
