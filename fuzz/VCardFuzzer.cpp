// libFuzzer target: any bytes as a vCard file, every card fitted into a record.

#include <cstdint>
#include <string_view>

#include "DataError.h"
#include "ExchangeOracle.h"
#include "Import.h"
#include "VCard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TReadNotes notes;
    TImportPlanner planner;
    try {
        ReadVCards(std::string_view(reinterpret_cast<const char*>(data), size), notes,
                   [&planner](TCardTexts&& card) { RequireStorable(planner.Fit(card)); });
    } catch (const DataError&) {
        // A file without a card is refused; that is an answer too.
    }
    for (const std::string& line : notes.Lines()) RequireShowable(line);
    return 0;
}
