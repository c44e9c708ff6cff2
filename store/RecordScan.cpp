#include "RecordScan.h"

#include <algorithm>
#include <memory>

namespace {

// About 128 KiB: past this, larger reads hardly save time.
constexpr int32_t kBlockRecords = 256;

bool FindOneByOne(TRecordStore& store, int32_t& next, int32_t end, TAddressRecord& record,
                  const TRecordTest& passes) {
    while (next < end) {
        store.Seek(next);
        store.ReadNext(record);
        const bool passed = passes(record);
        ++next;
        if (passed) return true;
    }
    return false;
}

// The whole records a block read got; none when the read failed, so that
// the records are read again one by one and the failing one raises.
int32_t ReadBlock(TRecordStore& store, int32_t first, int32_t count, TAddressRecord* block) {
    try {
        return store.ReadRecords(first, count, block);
    } catch (const StoreError&) {
        return 0;
    }
}

}  // namespace

bool FindRecord(TRecordStore& store, int32_t& next, int32_t end, TAddressRecord& record,
                const TRecordTest& passes) {
    if (next >= end) return false;
    const std::unique_ptr<TAddressRecord[]> block(new TAddressRecord[std::min(end - next, kBlockRecords)]);
    while (next < end) {
        const int32_t wanted = std::min(end - next, kBlockRecords);
        const int32_t got = ReadBlock(store, next, wanted, block.get());
        for (int32_t i = 0; i < got; ++i) {
            if (passes(block[i])) {
                record = block[i];
                next += i + 1;
                return true;
            }
        }
        if (got > 0) {
            record = block[got - 1];
            next += got;
        }
        if (got < wanted && FindOneByOne(store, next, next + wanted - got, record, passes)) return true;
    }
    return false;
}
