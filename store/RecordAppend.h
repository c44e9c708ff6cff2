#pragma once
// Appending several records as one change: when it returns they are all on
// the disk; when it raises, the file holds exactly the bytes it held before,
// the stray bytes of an incomplete last record included, which appending
// covers as every append does.

#include <vector>

#include "AddressRecord.h"
#include "RecordStore.h"

// Raised when appending failed and undoing it failed too, so the file may
// hold part of the new records; Code() is the failure of the undoing.
class RollbackError : public StoreError {
public:
    RollbackError(int code, int appendCode) : StoreError(code), appendCode_(appendCode) {}
    int AppendCode() const { return appendCode_; }

private:
    int appendCode_;
};

// The store must be open for writing.
void AppendAllOrNothing(TRecordStore& store, const std::vector<TAddressRecord>& records);
