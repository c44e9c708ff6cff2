#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/CardTexts.h"
#include "store/AddressRecord.h"
#include "tools/daten/Check.h"

namespace {

struct TOddByte {
    std::string Bytes;  // placed into a field full of letters
    bool IsText;
    bool OnlyInNotes;  // a line break, which only Notizen may hold
};

// Every place of every field, so that each block and word the check reads
// at once is passed at its start, its middle and its end.
TEST(CheckTest, FindsTheFirstByteThatIsNoTextWhereverItStands) {
    const std::vector<TOddByte> bytes = {
        {"\x01", false, false}, {"\x7F", false, false}, {"\x81", false, false}, {"\x9D", false, false},
        {"\n", false, false},   {"\r", false, false},   {"\t", true, false},    {"\x80", true, false},
        {"\x9F", true, false},  {"\xA0", true, false},  {"\xFF", true, false},  {"\r\n", true, true},
    };
    for (TRecordField field : kRecordFields) {
        const std::size_t capacity = LayoutOf(field).Capacity;
        for (const TOddByte& odd : bytes) {
            for (std::size_t at = 0; at + odd.Bytes.size() <= capacity; ++at) {
                std::string text(capacity, 'a');
                text.replace(at, odd.Bytes.size(), odd.Bytes);
                TAddressRecord record{};
                record.SetText(field, text);
                std::vector<TCheckFinding> findings;
                CheckRecord(record, 7, findings);
                const bool isText = odd.IsText && (!odd.OnlyInNotes || field == TRecordField::Notizen);
                SCOPED_TRACE(testing::Message() << kFieldLabels[IndexOf(field)] << ", byte "
                                                << static_cast<int>(odd.Bytes[0]) << " at " << at);
                if (isText) {
                    EXPECT_TRUE(findings.empty());
                    continue;
                }
                ASSERT_EQ(findings.size(), 1u);
                EXPECT_EQ(findings[0].Record, 7);
                EXPECT_EQ(findings[0].Field, field);
                EXPECT_EQ(findings[0].Kind, TFindingKind::NoText);
                EXPECT_EQ(findings[0].Value, static_cast<unsigned char>(odd.Bytes[0]));
                EXPECT_EQ(findings[0].Position, at + 1);
            }
        }
    }
}

// The bytes after a field's text, and those of a length byte above the
// capacity that run into the next field, are not the field's.
TEST(CheckTest, LooksOnlyAtTheFieldsOwnText) {
    TAddressRecord record{};
    record.SetText(TRecordField::Name, "Anna");
    record.Bytes[LayoutOf(TRecordField::Name).Offset + 10] = 0x01;
    record.SetText(TRecordField::Anschrift, std::string(100, 'a'));
    record.Bytes[LayoutOf(TRecordField::Anschrift).Offset] = 120;
    std::vector<TCheckFinding> findings;
    CheckRecord(record, 1, findings);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].Field, TRecordField::Anschrift);
    EXPECT_EQ(findings[0].Kind, TFindingKind::LengthAboveCapacity);
}

}  // namespace
