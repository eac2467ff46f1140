/*
 * Checks the index at which a new row goes into a list that is already in natural order. The
 * search reaches the rows through a callback and compares them with the order it is given, so the
 * tests can hand it plain vectors and count the reads. One test builds whole lists from each
 * arrival order, one pins single insertions including ties, and one bounds the number of rows
 * read. The rows must be sorted beforehand, as the search looks at only a few of them.
 */
#include "window/sorted_insert.h"

#include "songlist/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace melodane {
namespace {

// Builds a list by inserting each name where the index says, as every list view does.
std::vector<std::string> inserted(const std::vector<std::string>& names,
                                  std::vector<int>* indexes = nullptr) {
    std::vector<std::string> rows;
    for (const auto& name : names) {
        const int at = sortedInsertIndex(
            static_cast<int>(rows.size()), name,
            [&](int i) -> const std::string& { return rows[i]; }, NaturalOrder{});
        if (indexes) indexes->push_back(at);
        // The index may equal the number of rows, which makes this an append; the first name goes
        // into an empty list at 0.
        rows.insert(rows.begin() + at, name);
    }
    return rows;
}

TEST(SortedInsert, EveryArrivalOrderGivesTheNaturalOrder) {
    // "2 x" and "002 x" have the same number, and "A" and "a" differ only in case. Each pair must
    // still have a fixed order, or the result would depend on which arrived first.
    std::vector<std::string> names = {"10 x.mp3", "002 x.mp3", "2 x.mp3", "b.mp3",
                                      "A.mp3",    "a.mp3",     "1 x.mp3", "颁奖.mp3"};
    const std::vector<std::string> expected = {"1 x.mp3", "2 x.mp3", "002 x.mp3", "10 x.mp3",
                                               "A.mp3",   "a.mp3",   "b.mp3",     "颁奖.mp3"};
    // next_permutation goes through all the orders only when it starts from the lowest one, so the
    // names are sorted by plain string comparison first. Eight different names give 40'320 orders.
    std::sort(names.begin(), names.end());
    do {
        ASSERT_EQ(inserted(names), expected);
    } while (std::next_permutation(names.begin(), names.end()));
}

TEST(SortedInsert, StrictOrderAtEachStep) {
    struct Case {
        std::vector<std::string> rows;
        std::string name;
        int index;
    };
    const Case cases[] = {
        {{}, "a.mp3", 0},
        {{"b.mp3"}, "a.mp3", 0},
        {{"a.mp3"}, "b.mp3", 1},
        // Mixed zero padding: numbers by value, not by their digits' text.
        {{"10 x.mp3"}, "002 x.mp3", 0},
        {{"002 x.mp3"}, "10 x.mp3", 1},
        {{"2 x.mp3", "3 x.mp3"}, "002 x.mp3", 1},
        {{"9 x.mp3", "11 x.mp3", "100 x.mp3"}, "010 x.mp3", 1},
        // Ties land after the equal rows already there.
        {{"a.mp3"}, "a.mp3", 1},
        {{"a.mp3", "a.mp3", "b.mp3"}, "a.mp3", 2},
        {{"1.mp3", "2.mp3", "3.mp3", "4.mp3", "5.mp3"}, "3.mp3", 3},
    };
    for (const auto& c : cases) {
        // The callback returns a copy of the row here and a reference in the helper above; the
        // search has to work with both.
        const int at = sortedInsertIndex(
            static_cast<int>(c.rows.size()), c.name, [&](int i) { return c.rows[i]; },
            NaturalOrder{});
        EXPECT_EQ(at, c.index) << c.name << " into " << c.rows.size() << " rows";
    }
}

TEST(SortedInsert, ReadsOnlyALogarithmOfTheRows) {
    std::vector<std::string> rows;
    rows.reserve(10000);
    // Counting up gives natural order, with 10.mp3 after 9.mp3, so the rows are sorted as the
    // search requires.
    for (int i = 0; i < 10000; ++i) rows.push_back(std::to_string(i) + ".mp3");
    int reads = 0;
    const int at = sortedInsertIndex(
        static_cast<int>(rows.size()), "5000.mp3",
        [&](int i) {
            ++reads;
            return rows[i];
        },
        NaturalOrder{});
    // Row 5000 holds the same name, and a tie lands after it, hence 5001.
    EXPECT_EQ(at, 5001);
    // There are 10'001 possible places, and 14 halvings tell 16'384 apart, so 15 reads leave one
    // to spare.
    EXPECT_LE(reads, 15);
}

}  // namespace
}  // namespace melodane
