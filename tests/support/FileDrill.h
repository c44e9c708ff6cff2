#pragma once
// Puts whatever "Daten.dat" in the working directory holds through the
// program's commands, as a user would: start, browse to the end and back,
// search every field, open "Ändern" and cancel, delete a record (answering
// "Nein", then "Ja"), add a record. No gtest, so
// that a fuzzer can use it too.

#include <optional>
#include <string>

// The first thing that went wrong, in words: an error that is not a store
// error with its German message, or a window that does not show the record
// the book holds. Every record seen is also read field by field from a copy
// of exactly its size, so that AddressSanitizer catches any read past it.
std::optional<std::string> DrillFile();
