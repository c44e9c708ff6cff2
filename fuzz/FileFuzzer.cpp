// libFuzzer target: any bytes as "Daten.dat", put through the commands of a
// user. A problem the drill reports aborts, and so does any sanitizer report.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/FileDrill.h"
#include "support/TempDirectory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One fresh folder for the whole run, removed when the fuzzer exits.
    static TTempDirectory directory;
    WriteFileBytes("Daten.dat", std::string(reinterpret_cast<const char*>(data), size));
    if (const auto problem = DrillFile()) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        std::abort();
    }
    return 0;
}
