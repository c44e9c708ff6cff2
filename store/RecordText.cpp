#include "RecordText.h"

#include <algorithm>

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return FoldedAsciiCase(x) == FoldedAsciiCase(y);
           });
}
