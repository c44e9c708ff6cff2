#include "Duplicates.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "Charset.h"

namespace {

// The five texts, each behind its length, so that no two records share a key.
std::string KeyOf(const TAddressRecord& record) {
    std::string key;
    for (TRecordField field : kRecordFields) {
        const std::string_view text = record.TextView(field);
        key += static_cast<char>(text.size());
        key.append(text);
    }
    return key;
}

TCardChange& ChangeOf(TImportPlan& plan, std::size_t number) {
    auto at = std::lower_bound(plan.Changes.begin(), plan.Changes.end(), number,
                               [](const TCardChange& change, std::size_t n) { return change.Number < n; });
    if (at == plan.Changes.end() || at->Number != number)
        at = plan.Changes.insert(at, TCardChange{number, {}, {}, {}});
    return *at;
}

}  // namespace

void LeaveOutDuplicates(TImportPlan& plan, const std::vector<TAddressRecord>& existing) {
    std::unordered_map<std::string, std::size_t> inFile;
    for (std::size_t i = 0; i < existing.size(); ++i) inFile.emplace(KeyOf(existing[i]), i + 1);
    std::unordered_map<std::string, std::size_t> earlier;
    std::vector<TAddressRecord> records;
    std::vector<std::size_t> numbers;
    for (std::size_t i = 0; i < plan.Records.size(); ++i) {
        const std::string key = KeyOf(plan.Records[i]);
        const std::size_t number = plan.CardNumbers[i];
        const auto file = inFile.find(key);
        const auto card = earlier.find(key);
        if (file == inFile.end() && card == earlier.end()) {
            earlier.emplace(key, number);
            records.push_back(plan.Records[i]);
            numbers.push_back(number);
            continue;
        }
        TCardChange& change = ChangeOf(plan, number);
        if (change.Name.empty())
            change.Name = Utf8FromWindows1252(plan.Records[i].TextView(TRecordField::Name));
        change.Skip = file != inFile.end() ? TSkip::SameAsRecord : TSkip::SameAsCard;
        change.SameAs = file != inFile.end() ? file->second : card->second;
    }
    plan.Records = std::move(records);
    plan.CardNumbers = std::move(numbers);
}
