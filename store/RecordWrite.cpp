#include "RecordWrite.h"

#include <optional>

#include "StoreChange.h"

namespace {

// previous: the bytes to put back; none where no record was, and the file
// goes back to lengthBefore instead.
void WriteOrUndo(TRecordStore& store, int32_t index, const TAddressRecord& record,
                 const std::optional<TAddressRecord>& previous, off_t lengthBefore) {
    store.Seek(index);
    ChangeOrUndo([&] { store.WriteNext(record); },
                 [&] {
                     if (previous) {
                         store.Seek(index);
                         store.WriteNext(*previous);
                     } else {
                         store.Truncate(lengthBefore);
                     }
                     store.Flush();
                 });
}

}  // namespace

void AppendRecord(TRecordStore& store, const TAddressRecord& record) {
    const int32_t index = store.RecordCount();
    WriteOrUndo(store, index, record, std::nullopt, store.ByteSize());
}

void OverwriteRecord(TRecordStore& store, int32_t index, const TAddressRecord& record) {
    if (index >= store.RecordCount()) {
        WriteOrUndo(store, index, record, std::nullopt, store.ByteSize());
        return;
    }
    std::optional<TAddressRecord> previous;
    store.Seek(index);
    store.ReadNext(previous.emplace());
    WriteOrUndo(store, index, record, previous, 0);
}
