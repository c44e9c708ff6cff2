#include "CardTexts.h"

#include "Charset.h"

TCardTexts CardTextsOf(const TAddressRecord& record) {
    TCardTexts texts;
    for (TRecordField field : kRecordFields) texts[IndexOf(field)] = Utf8FromWindows1252(record.Text(field));
    return texts;
}
