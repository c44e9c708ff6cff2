#include "RecordAppend.h"

namespace {

void Restore(TRecordStore& store, off_t recordsEnd, const std::string& strayBytes) {
    store.Truncate(recordsEnd);
    if (!strayBytes.empty()) store.WriteBytes(recordsEnd, strayBytes);
    store.Flush();
}

}  // namespace

void AppendAllOrNothing(TRecordStore& store, const std::vector<TAddressRecord>& records) {
    const int32_t count = store.RecordCount();
    const off_t recordsEnd = static_cast<off_t>(count) * static_cast<off_t>(kRecordSize);
    const std::string strayBytes =
        store.ReadBytes(recordsEnd, static_cast<std::size_t>(store.ByteSize() - recordsEnd));
    ChangeOrUndo(
        [&] {
            store.Seek(count);
            for (const TAddressRecord& record : records) store.WriteNext(record);
            store.Flush();
        },
        [&] { Restore(store, recordsEnd, strayBytes); });
}
