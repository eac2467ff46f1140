#include "songlist/natural_order.h"

#include <gtest/gtest.h>

namespace melodane {
namespace {

struct Pair {
    const char* lower;
    const char* higher;
};

TEST(NaturalOrder, OrdersNamesAsAFileManagerShowsThem) {
    const Pair cases[] = {
        {"2 Einzug.mp3", "10 Auszug.mp3"},
        {"002 x.mp3", "10 x.mp3"},  // zeros pad the number, they do not make it smaller
        {"2 x.mp3", "010 x.mp3"},
        {"09 x.mp3", "10 x.mp3"},
        {"a.mp3", "b.mp3"},
        {"a.mp3", "B.mp3"},
        {"A.mp3", "b.mp3"},
        {"track9.mp3", "track10.mp3"},
        {"track 2 part 9.mp3", "track 2 part 10.mp3"},
        {"a.mp3", "a1.mp3"},
        {"1.mp3", "a.mp3"},
        {"z.mp3", "乙.mp3"},
        {"乙.mp3", "甲.mp3"},
        {"99999999999999999999998.mp3", "99999999999999999999999.mp3"},
        {"9.mp3", "100000000000000000000000.mp3"},
    };
    for (const auto& c : cases) {
        EXPECT_LT(naturalCompare(c.lower, c.higher), 0) << c.lower << " < " << c.higher;
        EXPECT_GT(naturalCompare(c.higher, c.lower), 0) << c.higher << " > " << c.lower;
    }
}

TEST(NaturalOrder, NamesEqualButForCaseOrZerosStillHaveAFixedOrder) {
    const Pair cases[] = {{"A.mp3", "a.mp3"}, {"1.mp3", "01.mp3"}, {"Song 1.MP3", "song 1.mp3"}};
    for (const auto& c : cases) {
        EXPECT_NE(naturalCompare(c.lower, c.higher), 0);
        EXPECT_EQ(naturalCompare(c.lower, c.higher), -naturalCompare(c.higher, c.lower));
    }
    EXPECT_EQ(naturalCompare("same.mp3", "same.mp3"), 0);
    EXPECT_EQ(naturalCompare("", ""), 0);
    EXPECT_LT(naturalCompare("", "a"), 0);
}

}  // namespace
}  // namespace melodane
