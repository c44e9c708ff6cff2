#include "Duplicates.h"

#include <algorithm>
#include <cstring>

namespace {

// A field as the index knows it: its length byte and the text behind it,
// as they stand in the record.
std::string_view StoredField(const TAddressRecord& record, TRecordField field) {
    const std::size_t offset = LayoutOf(field).Offset;
    return std::string_view(reinterpret_cast<const char*>(record.Bytes + offset), 1u + record.Bytes[offset]);
}

// The next field of texts laid one after the other, moving past it.
std::string_view NextStoredField(std::string_view& texts) {
    const std::string_view field = texts.substr(0, 1u + static_cast<unsigned char>(texts[0]));
    texts.remove_prefix(field.size());
    return field;
}

// Eight bytes at a time, so that a million records hash in the time it
// takes to read them.
std::uint64_t HashOf(std::string_view bytes, std::uint64_t hash) {
    constexpr std::uint64_t kMultiplier = 0xFF51AFD7ED558CCDull;
    const auto mix = [&hash](std::uint64_t word) {
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 32;
    };
    while (bytes.size() >= 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data(), 8);
        mix(word);
        bytes.remove_prefix(8);
    }
    std::uint64_t tail = bytes.size();
    std::memcpy(&tail, bytes.data(), bytes.size());
    mix(tail ^ (static_cast<std::uint64_t>(bytes.size()) << 56));
    return hash;
}

std::uint64_t HashOfRecord(const TAddressRecord& record) {
    std::uint64_t hash = 0x9E3779B97F4A7C15ull;
    for (TRecordField field : kRecordFields) hash = HashOf(StoredField(record, field), hash);
    return hash;
}

bool SameTexts(const TAddressRecord& record, std::string_view texts) {
    for (TRecordField field : kRecordFields) {
        if (StoredField(record, field) != NextStoredField(texts)) return false;
    }
    return true;
}

}  // namespace

std::string_view TNewCards::TextsOf(const TCard& card) const {
    const std::size_t end = &card == &cards_.back() ? texts_.size() : (&card + 1)->Texts;
    return std::string_view(texts_).substr(card.Texts, end - card.Texts);
}

std::size_t TNewCards::FirstWithHash(std::uint64_t hash) const {
    if (slots_.empty()) return kNone;
    const std::size_t mask = slots_.size() - 1;
    const auto bits = static_cast<std::uint32_t>(hash);
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const TSlot& found = slots_[slot];
        if (found.Card == 0) return kNone;
        if (found.HashBits == bits && cards_[found.Card - 1].Hash == hash) return found.Card - 1;
    }
}

void TNewCards::Place(TSlot slot) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = slot.HashBits & mask;
    while (slots_[at].Card != 0) at = (at + 1) & mask;
    slots_[at] = slot;
}

void TNewCards::IndexHash(std::size_t card) {
    // The low 32 bits place a slot in any table of up to 2^32 slots.
    static_assert(sizeof(TIndex) == sizeof(std::uint32_t));
    if (2 * (hashes_ + 1) > slots_.size()) {
        std::vector<TSlot> old(std::max<std::size_t>(64, 2 * slots_.size()));
        old.swap(slots_);
        for (const TSlot& indexed : old) {
            if (indexed.Card != 0) Place(indexed);
        }
    }
    Place({static_cast<TIndex>(card + 1), static_cast<std::uint32_t>(cards_[card].Hash)});
    ++hashes_;
}

void TNewCards::Add(const TAddressRecord& record, std::size_t cardNumber, std::string_view name) {
    TCard card{static_cast<TIndex>(texts_.size()), static_cast<TIndex>(cardNumber),
               static_cast<TIndex>(names_.size()), static_cast<TIndex>(name.size())};
    card.Hash = HashOfRecord(record);
    // The slot of a large import's index is far away in memory: fetched
    // while the texts are kept.
    if (!slots_.empty()) __builtin_prefetch(&slots_[card.Hash & (slots_.size() - 1)]);
    for (TRecordField field : kRecordFields) texts_.append(StoredField(record, field));
    names_.append(name);
    const std::string_view texts = std::string_view(texts_).substr(card.Texts);
    const std::size_t index = cards_.size();
    const std::size_t first = FirstWithHash(card.Hash);
    cards_.push_back(card);
    if (first == kNone) {
        IndexHash(index);
        return;
    }
    // Among the cards of that hash, the one of the same texts, or the last.
    std::size_t other = first;
    for (;; other = cards_[other].NextWithHash) {
        if (TextsOf(cards_[other]) == texts) {
            cards_.back().SameAs = static_cast<TIndex>(other);
            return;
        }
        if (cards_[other].NextWithHash == kNone) break;
    }
    cards_[other].NextWithHash = static_cast<TIndex>(index);
}

namespace {

std::uint64_t HashOfName(std::string_view storedName) { return HashOf(storedName, 0xC2B2AE3D27D4EB4Full); }

}  // namespace

void TNewCards::FilterNames() {
    constexpr std::size_t kBitsACard = 16, kMostWords = std::size_t{1} << 18;  // 2 MiB
    std::size_t words = 16;
    while (words < kMostWords && words * 64 < kBitsACard * cards_.size()) words *= 2;
    nameFilter_.assign(words, 0);
    for (const TCard& card : cards_) {
        std::string_view texts = TextsOf(card);
        const std::uint64_t bit = HashOfName(NextStoredField(texts)) & (words * 64 - 1);
        nameFilter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    filteredCards_ = cards_.size();
}

bool TNewCards::MayBeACardsName(const TAddressRecord& record) const {
    const std::uint64_t bit =
        HashOfName(StoredField(record, TRecordField::Name)) & (nameFilter_.size() * 64 - 1);
    return (nameFilter_[bit / 64] >> (bit % 64) & 1) != 0;
}

void TNewCards::CompareRecord(const TAddressRecord& record) {
    ++recordsCompared_;
    if (filteredCards_ != cards_.size() || nameFilter_.empty()) FilterNames();
    if (!MayBeACardsName(record)) return;
    for (std::size_t card = FirstWithHash(HashOfRecord(record)); card != kNone;
         card = cards_[card].NextWithHash) {
        if (!SameTexts(record, TextsOf(cards_[card]))) continue;
        if (cards_[card].FirstRecord == 0) cards_[card].FirstRecord = static_cast<TIndex>(recordsCompared_);
        return;
    }
}

bool TNewCards::IsRepeat(const TCard& card) const { return card.SameAs != kNone || card.FirstRecord != 0; }

std::vector<TRepeatedCard> TNewCards::Repeats() const {
    std::vector<TRepeatedCard> repeats;
    for (const TCard& card : cards_) {
        const TCard& first = card.SameAs == kNone ? card : cards_[card.SameAs];
        std::optional<TRepeat> repeat;
        if (first.FirstRecord != 0) {
            repeat = TRepeat{TRepeatOf::Record, first.FirstRecord};
        } else if (card.SameAs != kNone) {
            repeat = TRepeat{TRepeatOf::Card, first.Number};
        }
        if (repeat) repeats.push_back({card.Number, names_.substr(card.Name, card.NameSize), *repeat});
    }
    return repeats;
}

void TNewCards::ForEach(bool withoutRepeats, const std::function<void(const TAddressRecord&)>& write) const {
    for (const TCard& card : cards_) {
        if (withoutRepeats && IsRepeat(card)) continue;
        TAddressRecord record{};
        std::string_view texts = TextsOf(card);
        for (TRecordField field : kRecordFields) record.SetText(field, NextStoredField(texts).substr(1));
        write(record);
    }
}
