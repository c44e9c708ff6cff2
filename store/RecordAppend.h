#pragma once
// Appending several records as one change: when it returns they are all on
// the disk; when it raises, the file holds exactly the bytes it held before,
// the stray bytes of an incomplete last record included, which appending
// covers as every append does. A failure is undone as StoreChange.h says.

#include <vector>

#include "AddressRecord.h"
#include "RecordStore.h"
#include "StoreChange.h"

// The store must be open for writing.
void AppendAllOrNothing(TRecordStore& store, const std::vector<TAddressRecord>& records);
