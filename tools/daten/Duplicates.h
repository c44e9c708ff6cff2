#pragma once
// Importing the same file twice should not double the book: a card whose
// five texts, as they would be stored, equal a record of the data file or
// an earlier card of the same import is left out of the plan and reported.

#include <vector>

#include "Import.h"
#include "store/AddressRecord.h"

void LeaveOutDuplicates(TImportPlan& plan, const std::vector<TAddressRecord>& existing);
