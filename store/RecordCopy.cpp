#include "RecordCopy.h"

void CopyRecords(TRecordStore& from, TRecordStore& to, int32_t first, int32_t count) {
    TAddressRecord record{};
    from.Seek(first);
    for (int32_t copied = 0; copied < count; ++copied) {
        from.ReadNext(record);
        to.WriteNext(record);
    }
}
