#pragma once
// A fresh, empty working directory for one test, removed afterwards; and
// small helpers for the files in it.

#include <string>
#include <vector>

#include "book/MainView.h"
#include "store/AddressRecord.h"

class TTempDirectory {
public:
    TTempDirectory();
    ~TTempDirectory();
    TTempDirectory(const TTempDirectory&) = delete;
    TTempDirectory& operator=(const TTempDirectory&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

std::string ReadFileBytes(const std::string& name);
void WriteFileBytes(const std::string& name, const std::string& bytes);
bool FileExists(const std::string& name);

// A record holding these texts, the unused bytes zero.
TAddressRecord MakeRecord(const TRecordTexts& texts);
// A record whose name is the given text and whose other fields are empty.
TAddressRecord NamedRecord(const std::string& name);
// The bytes of a file of these records.
std::string FileOf(const std::vector<TAddressRecord>& records);
// The whole records in a file's bytes.
std::vector<TAddressRecord> RecordsOf(const std::string& bytes);
// Writes "Daten.dat" with one record per name.
void WriteNamedRecords(const std::vector<std::string>& names, const std::string& file = "Daten.dat");
