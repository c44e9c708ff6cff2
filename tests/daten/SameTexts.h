#pragma once
// The check of a round trip: the same records with the same bytes in every
// field's text; the unused bytes behind the texts do not count.

#include <gtest/gtest.h>

#include <vector>

#include "store/AddressRecord.h"

inline void ExpectSameTexts(const std::vector<TAddressRecord>& actual,
                            const std::vector<TAddressRecord>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        for (TRecordField field : kRecordFields) {
            EXPECT_EQ(actual[i].Text(field), expected[i].Text(field)) << "record " << i;
        }
    }
}
