#pragma once
// A look at a data file for what the program would never have written:
// bytes after the last whole record, length bytes above their field's
// capacity, and text bytes that are no text. Control characters other than
// TAB are no text, CR and LF only as the pair CR LF in Notizen; so are the
// five byte values Windows-1252 leaves undefined.

#include <sys/types.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "store/RecordStore.h"

enum class TFindingKind { LengthAboveCapacity, NoText };

struct TCheckFinding {
    int32_t Record;  // counted from 1, as the info box counts
    TRecordField Field;
    TFindingKind Kind;
    unsigned Value;        // the length byte, or the byte that is no text
    std::size_t Position;  // of that byte in the text, counted from 1
};

struct TCheckResult {
    int32_t RecordCount = 0;
    off_t StrayBytes = 0;
    std::vector<TCheckFinding> Findings;

    bool Clean() const { return StrayBytes == 0 && Findings.empty(); }
};

// The store must be open.
TCheckResult CheckRecords(TRecordStore& store);
// The findings of one record, numbered as CheckRecords numbers it.
void CheckRecord(const TAddressRecord& record, int32_t number, std::vector<TCheckFinding>& findings);

void WriteCheckResult(std::ostream& out, const TCheckResult& result);
