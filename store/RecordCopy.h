#pragma once
// Copying whole records from one store's file into another's, as the
// deletion's swap does with the records before and after the deleted one:
// inside the kernel where it can, otherwise through memory in large blocks.
// A failed read or write through memory fails as a copy record by record
// would; a failed copy inside the kernel, as a failed write.

#include <cstdint>

#include "RecordStore.h"

// Appends records [first, first + count) of from to to, at to's position;
// both stores stay positioned after what they read and wrote.
void CopyRecords(TRecordStore& from, TRecordStore& to, int32_t first, int32_t count);
