// Starts the address book on the "Daten.dat" of the given folder, searches
// the whole file for a text it does not hold, and prints the process's peak
// resident memory in KiB. A fresh process, so that nothing else counts.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "StartedBook.h"

namespace {

long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long kib = -1;
            status >> kib;
            return kib;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: nodrix_memory_probe FOLDER MISSING-TEXT\n";
        return 2;
    }
    std::filesystem::current_path(argv[1]);
    TStartedBook started;
    started.Book.SearchStep(argv[2], TRecordField::Name, false);
    if (started.View.NothingFoundCount != 1) {
        std::cerr << "nodrix_memory_probe: the search found a record\n";
        return 1;
    }
    std::cout << PeakResidentKiB() << '\n';
    return 0;
}
