/*
 * Holds the ordering of song names against tables and against itself, once by comparing raw names
 * and once by sorting on keys built per name. The raw comparison is run in both directions, so it
 * has to be antisymmetric as well as right. The key tests share one helper that builds a key for
 * each name with a given collator and sorts key and name together. With code-point keys the result
 * must equal the raw comparison's order, and with a made-up locale it must equal a handwritten
 * one. Both key tests feed the names in reverse, so a sort that did nothing would fail.
 */
#include "songlist/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/fake/fake_platform.h"

namespace melodane {
namespace {

// In the first test lower must sort before higher. In the test of near-equal names the pair is
// only two names that must not compare equal, and which comes first is left open.
struct Pair {
    const char* lower;
    const char* higher;
};

TEST(NaturalOrder, OrdersNamesAsAFileManagerShowsThem) {
    // A run of digits counts by its value: "2 x" comes before "010 x" because 2 < 10, though '0'
    // sorts before '2'. The 23- and 24-digit numbers do not fit in 64 bits, so converting a run to
    // a built-in integer would break those rows. 乙 (U+4E59) before 甲 (U+7532) is code-point order.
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
        // Full-width digits, as a Chinese input method types them, count as the ASCII ones.
        {"２ 全角.mp3", "１０ 全角.mp3"},
        {"２ x.mp3", "10 x.mp3"},
        {"2 x.mp3", "１０ x.mp3"},
        {"1２ x.mp3", "13 x.mp3"},
        {"０９ x.mp3", "10 x.mp3"},
        {"x９.mp3", "x10.mp3"},
        {"１.mp3", "a.mp3"},
    };
    // Both directions are checked because a comparison that called each name smaller than the
    // other would break the strict weak ordering std::sort relies on.
    for (const auto& c : cases) {
        EXPECT_LT(naturalCompare(c.lower, c.higher), 0) << c.lower << " < " << c.higher;
        EXPECT_GT(naturalCompare(c.higher, c.lower), 0) << c.higher << " > " << c.lower;
    }
}

// std::sort is not stable, so distinct names that compared equal could change places from one sort
// to the next. Only identical names may give 0.
TEST(NaturalOrder, NamesEqualButForCaseOrZerosStillHaveAFixedOrder) {
    const Pair cases[] = {{"A.mp3", "a.mp3"},  {"1.mp3", "01.mp3"},   {"Song 1.MP3", "song 1.mp3"},
                          {"2.mp3", "２.mp3"}, {"12.mp3", "1２.mp3"}, {"０1.mp3", "01.mp3"}};
    for (const auto& c : cases) {
        EXPECT_NE(naturalCompare(c.lower, c.higher), 0);
        // Stricter than a check of the sign: swapping the arguments must give exactly the negated
        // number.
        EXPECT_EQ(naturalCompare(c.lower, c.higher), -naturalCompare(c.higher, c.lower));
    }
    EXPECT_EQ(naturalCompare("same.mp3", "same.mp3"), 0);
    EXPECT_EQ(naturalCompare("", ""), 0);
    EXPECT_LT(naturalCompare("", "a"), 0);
}

std::vector<std::string> sortedByKeys(std::vector<std::string> names,
                                      const platform::Collator& collator) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    // std::move is only a cast here. The name is moved inside emplace_back, after both arguments
    // are evaluated, so naturalKey still reads it whole.
    for (auto& name : names) keyed.emplace_back(naturalKey(name, collator), std::move(name));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return naturalCompare(KeyedName{a.first, a.second}, KeyedName{b.first, b.second}) < 0;
    });
    std::vector<std::string> out;
    out.reserve(keyed.size());
    for (auto& [key, name] : keyed) out.push_back(std::move(name));
    return out;
}

// Under the code-point collator the keys give the code-point order exactly, where a number
// meets punctuation, blanks, letters or the end of the name too.
TEST(NaturalKey, WithCodePointsItIsTheCodePointOrder) {
    // "x\xEF\xBC.mp3" holds the first two bytes of a full-width digit without the third, so the
    // key must also cope with text that is not valid UTF-8.
    std::vector<std::string> names = {"a.mp3",
                                      "a1.mp3",
                                      "a-1.mp3",
                                      "a 1.mp3",
                                      "a01.mp3",
                                      "A1.mp3",
                                      "a10.mp3",
                                      "a2.mp3",
                                      "a2b.mp3",
                                      "a2.mp3x",
                                      "1.mp3",
                                      "01.mp3",
                                      "(live).mp3",
                                      "_1.mp3",
                                      "~.mp3",
                                      "Song.mp3",
                                      "Song 2.mp3",
                                      "song 10.mp3",
                                      "",
                                      "9",
                                      "10",
                                      "x9y9",
                                      "x9y10",
                                      "x10y1",
                                      "乙.mp3",
                                      "甲.mp3",
                                      "２ 全角.mp3",
                                      "１０ 全角.mp3",
                                      "2 全角.mp3",
                                      "x\xEF\xBC.mp3",
                                      "z.mp3",
                                      "Z.mp3",
                                      "99999999999999999999999.mp3",
                                      "100000000000000000000000.mp3"};
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end(),
              [](const std::string& a, const std::string& b) { return naturalLess(a, b); });
    std::reverse(names.begin(), names.end());
    EXPECT_EQ(sortedByKeys(names, fake::CodePointCollator()), expected);
}

// A collator of a made-up locale: "É" is an "e", and the keys of a blank and a full stop are
// the bytes 0 and 1, which must neither end a text's key early nor lose their order.
class TestLocaleCollator final : public platform::Collator {
public:
    // É and é take two bytes in UTF-8, so two bytes are compared and the extra ++i steps over the
    // second. At the last byte substr gives just one, which matches neither. ASCII capitals are
    // folded to small letters, and other bytes pass through unchanged.
    std::string sortKey(std::string_view utf8) const override {
        std::string key;
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            if (utf8.substr(i, 2) == "É" || utf8.substr(i, 2) == "é") {
                key += 'e';
                ++i;
            } else if (utf8[i] == ' ' || utf8[i] == '.') {
                key += static_cast<char>(utf8[i] == ' ' ? 0 : 1);
            } else {
                const char c = utf8[i];
                key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            }
        }
        return key;
    }
};

TEST(NaturalKey, TheCollatorOrdersTheTextAndNumbersKeepTheirValue) {
    // "a b", "a.mp3", "ab" follow from the key bytes 0 < 1 < 'b' after the "a". "emile 2" and
    // "Émile 2" get the same collator key, so something beyond that key has to settle them, and 2
    // still comes before 10 within Émile.
    const std::vector<std::string> expected = {
        "1 a.mp3", "2 a.mp3",     "３ a.mp3",    "10 a.mp3",     "a b.mp3",  "a.mp3",    "ab.mp3",
        "b.mp3",   "emile 2.mp3", "Émile 2.mp3", "Émile 10.mp3", "Eric.mp3", "Zebra.mp3"};
    std::vector<std::string> names = expected;
    std::reverse(names.begin(), names.end());
    EXPECT_EQ(sortedByKeys(names, TestLocaleCollator()), expected);
}

}  // namespace
}  // namespace melodane
