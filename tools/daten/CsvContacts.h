#pragma once
// The contacts of a CSV file whose columns are found by what their header
// labels mean: the exports of Outlook (English and German), Google Contacts
// (both layouts), Thunderbird, plain spreadsheets and our own. Labels match
// without regard to case, spaces and punctuation. The separator (";", ","
// or tab) is the one under which the header names the most known columns.

#include <string_view>
#include <vector>

#include "Contact.h"

// Raises DataError, naming the columns it found, when the header names none it knows.
std::vector<TContact> ReadCsvContacts(std::string_view bytes);
