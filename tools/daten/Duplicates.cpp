#include "Duplicates.h"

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

}  // namespace

TRepeatedCards::TRepeatedCards(const std::vector<TAddressRecord>& existing) {
    for (std::size_t i = 0; i < existing.size(); ++i) records_.emplace(KeyOf(existing[i]), i + 1);
}

std::optional<TRepeat> TRepeatedCards::Find(const TAddressRecord& record, std::size_t cardNumber) {
    std::string key = KeyOf(record);
    if (const auto found = records_.find(key); found != records_.end()) {
        return TRepeat{TRepeatOf::Record, found->second};
    }
    const auto [card, isNew] = cards_.emplace(std::move(key), cardNumber);
    if (isNew) return std::nullopt;
    return TRepeat{TRepeatOf::Card, card->second};
}
