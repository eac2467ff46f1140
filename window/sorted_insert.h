#pragma once

namespace melodane {

// The index at which a row named `name` goes into a list of `count` rows kept in the order
// that `order` gives (order(a, b) < 0 when a sorts before b), whose row i is named nameAt(i):
// below every row that does not sort after it, so a name equal to one already there lands
// after it. Reads about log2(count) names, which is what lets a list of thousands fill in one
// pass without asking the control for every row. The backends pass the song list's order
// (songlist/natural_order.h's NaturalOrder).
template <typename Name, typename NameAt, typename Order>
int sortedInsertIndex(int count, const Name& name, NameAt&& nameAt, Order&& order) {
    int low = 0;
    int high = count;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (order(name, nameAt(middle)) < 0) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

}  // namespace melodane
