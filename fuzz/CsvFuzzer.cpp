// libFuzzer target: any bytes as a CSV file, every row fitted into a record.

#include <cstdint>
#include <string_view>

#include "Csv.h"
#include "DataError.h"
#include "ExchangeOracle.h"
#include "Import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TReadNotes notes;
    TImportPlanner planner;
    try {
        ReadCsv(std::string_view(reinterpret_cast<const char*>(data), size), notes,
                [&planner](TCardTexts&& card) { RequireStorable(planner.Fit(card)); });
    } catch (const DataError&) {
        // No known column, or a quote never closed: refused, with its line.
    }
    for (const std::string& line : notes.Lines()) RequireShowable(line);
    return 0;
}
