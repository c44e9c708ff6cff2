#pragma once
// Writing one record as one change, as the entry dialog's OK does: over the
// record at an index, or after the last one. A write that fails halfway
// through a record leaves it torn on the disk, so it is undone as
// StoreChange.h says: an overwritten record gets its earlier bytes back;
// where no record was, the file is cut back to its length before, since half
// a record written past the end, after a gap, would make the bytes before it
// count as a record. The caller flushes.

#include <cstdint>

#include "AddressRecord.h"
#include "RecordStore.h"

void AppendRecord(TRecordStore& store, const TAddressRecord& record);
// An index at or past the end is written as AppendRecord would undo it.
void OverwriteRecord(TRecordStore& store, int32_t index, const TAddressRecord& record);
