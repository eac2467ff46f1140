#include "window/block_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace melodane {
namespace {

// Against a plain vector: inserts at random places and sorted inserts of random values (with
// many equals), over enough rows to split blocks many times.
TEST(BlockList, KeepsTheOrderOfAPlainVector) {
    std::mt19937 random(7);
    BlockList<int> rows;
    std::vector<int> model;
    for (int i = 0; i < 3000; ++i) {
        const int at = static_cast<int>(random() % (model.size() + 1));
        rows.insert(at, i);
        model.insert(model.begin() + at, i);
    }
    ASSERT_EQ(rows.size(), static_cast<int>(model.size()));
    for (int i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i], model[static_cast<size_t>(i)]) << i;

    BlockList<int> sorted;
    std::vector<int> expected;
    for (int i = 0; i < 5000; ++i) {
        const int value = static_cast<int>(random() % 700);
        const int at = sorted.upperBound(value, std::less<>());
        const auto modelAt = std::upper_bound(expected.begin(), expected.end(), value);
        ASSERT_EQ(at, modelAt - expected.begin()) << i;
        sorted.insert(at, value);
        expected.insert(modelAt, value);
    }
    std::vector<int> all;
    sorted.forEach([&](int v) { all.push_back(v); });
    EXPECT_EQ(all, expected);
    EXPECT_EQ(BlockList<int>().upperBound(1, std::less<>()), 0);
}

}  // namespace
}  // namespace melodane
