#include "AddressRecord.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

constexpr std::size_t kLongestText = 255;  // what one length byte can count

// Even the largest length byte of any field stays inside the record.
constexpr bool EveryLengthStaysInside() {
    for (TRecordField field : kRecordFields) {
        if (LayoutOf(field).Offset + 1 + kLongestText > kRecordSize) return false;
    }
    return true;
}

static_assert(sizeof(TAddressRecord) == kRecordSize);
static_assert(std::is_trivially_copyable_v<TAddressRecord>);
static_assert(EveryLengthStaysInside());
static_assert(LayoutOf(TRecordField::Notizen).Offset + 1 + LayoutOf(TRecordField::Notizen).Capacity ==
              kRecordSize);

}  // namespace

std::string TAddressRecord::Text(TRecordField f) const { return std::string(TextView(f)); }

std::string_view TAddressRecord::TextView(TRecordField f) const {
    const std::size_t offset = LayoutOf(f).Offset;
    return std::string_view(reinterpret_cast<const char*>(Bytes + offset + 1), Bytes[offset]);
}

void TAddressRecord::SetText(TRecordField f, std::string_view text) {
    const TFieldLayout layout = LayoutOf(f);
    const std::size_t kept = std::min({text.size(), kLongestText, layout.Capacity});
    Bytes[layout.Offset] = static_cast<unsigned char>(kept);
    if (kept > 0) std::memcpy(Bytes + layout.Offset + 1, text.data(), kept);
}
