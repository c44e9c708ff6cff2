#include "RecordCopy.h"

#include <algorithm>
#include <vector>

namespace {

// 1 MiB of records: few calls, and a buffer that stays small.
constexpr int32_t kMemoryBlockRecords = (1 << 20) / kRecordSize;

// Where the kernel cannot copy. A block that comes back short is followed
// by its next record alone, which either fails with that record's own
// error or lets the blocks go on.
void CopyThroughMemory(TRecordStore& from, TRecordStore& to, int32_t count) {
    std::vector<TAddressRecord> block(static_cast<std::size_t>(std::min(count, kMemoryBlockRecords)));
    while (count > 0) {
        const int32_t wanted = std::min(count, static_cast<int32_t>(block.size()));
        const int32_t got = from.ReadRecords(from.Position(), wanted, block.data());
        to.WriteRecords(block.data(), got);
        count -= got;
        if (got < wanted) {
            from.ReadNext(block[0]);
            to.WriteNext(block[0]);
            --count;
        }
    }
}

}  // namespace

void CopyRecords(TRecordStore& from, TRecordStore& to, int32_t first, int32_t count) {
    from.Seek(first);
    // The kernel may copy fewer records than asked; it goes on from there.
    while (count > 0) {
        const int32_t copied = from.CopyRecordsInto(to, count);
        if (copied == 0) {
            CopyThroughMemory(from, to, count);
            return;
        }
        count -= copied;
    }
}
