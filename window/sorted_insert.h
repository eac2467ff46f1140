#pragma once

#include <string_view>

#include "songlist/natural_order.h"

namespace melodane {

// The index at which a row named `name` goes into a list of `count` rows kept in natural
// order, whose row i is named nameAt(i): below every row that does not sort after it, so a
// name equal to one already there lands after it. Reads about log2(count) names, which is
// what lets a list of thousands fill in one pass without asking the control for every row.
template <typename NameAt>
int sortedInsertIndex(int count, std::string_view name, NameAt&& nameAt) {
    int low = 0;
    int high = count;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (naturalCompare(name, nameAt(middle)) < 0) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

// The same for keyed names: keyedAt(i) is row i's KeyedName.
template <typename KeyedAt>
int sortedInsertIndex(int count, const KeyedName& name, KeyedAt&& keyedAt) {
    int low = 0;
    int high = count;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (naturalCompare(name, keyedAt(middle)) < 0) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

}  // namespace melodane
