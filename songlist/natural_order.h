#pragma once

#include <string>
#include <string_view>

#include "platform/collator.h"

namespace melodane {

// The song list's order, as a file manager shows names: ASCII letters compared without regard
// to case, runs of digits compared as numbers ("2 Einzug.mp3" before "10 Auszug.mp3"), a
// full-width digit ("１０") as the ASCII one, every other byte by its value, so UTF-8 names fall
// in code-point order. Names that differ only in case, leading zeros or the width of their
// digits still get a fixed order, so the order is total.
int naturalCompare(std::string_view a, std::string_view b);

inline bool naturalLess(std::string_view a, std::string_view b) { return naturalCompare(a, b) < 0; }

}  // namespace melodane

namespace melodane {

// The same order with the text between the digit runs compared as the user's locale orders it
// (pinyin for Chinese, "Émile" before "Zebra"): each run of digits still counts as its number,
// and the collator places a number among other characters as it places a digit.
std::string naturalKey(std::string_view name, const platform::Collator& collator);

// A name with its naturalKey.
struct KeyedName {
    std::string_view key;
    std::string_view name;
};

// By the keys; names the locale sees as equal by naturalCompare, so the order stays total.
int naturalCompare(const KeyedName& a, const KeyedName& b);

// Both orders as one object, for what takes an order (window/sorted_insert.h).
struct NaturalOrder {
    int operator()(std::string_view a, std::string_view b) const { return naturalCompare(a, b); }
    int operator()(const KeyedName& a, const KeyedName& b) const { return naturalCompare(a, b); }
};

}  // namespace melodane
