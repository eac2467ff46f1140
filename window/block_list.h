#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace melodane {

// A list's rows in their order, in blocks of a few hundred: an insert anywhere moves one
// block's entries, not all the rows below it, so that a list of 100,000 rows filled in random
// order stays quick; finding row i walks the block sizes.
template <typename T>
class BlockList {
public:
    int size() const { return size_; }

    T& operator[](int index) {
        const auto [block, offset] = locate(index);
        return blocks_[block][offset];
    }
    const T& operator[](int index) const {
        const auto [block, offset] = locate(index);
        return blocks_[block][offset];
    }

    // Inserts at 0..size().
    void insert(int index, T value) {
        if (blocks_.empty()) blocks_.emplace_back();
        auto [block, offset] =
            index == size_ ? std::pair(blocks_.size() - 1, blocks_.back().size()) : locate(index);
        auto& rows = blocks_[block];
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(offset), std::move(value));
        ++size_;
        if (rows.size() >= 2 * kBlock) {
            std::vector<T> upper(std::make_move_iterator(rows.begin() + kBlock),
                                 std::make_move_iterator(rows.end()));
            rows.resize(kBlock);
            blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block) + 1,
                           std::move(upper));
        }
    }

    // The index after every row that `value` is not less than, as less(a, b) orders them:
    // where a new row goes to land after its equals.
    template <typename Less>
    int upperBound(const T& value, Less&& less) const {
        const auto block = std::partition_point(
            blocks_.begin(), blocks_.end(),
            [&](const std::vector<T>& rows) { return !less(value, rows.back()); });
        int index = 0;
        for (auto b = blocks_.begin(); b != block; ++b) index += static_cast<int>(b->size());
        if (block == blocks_.end()) return index;
        return index +
               static_cast<int>(std::upper_bound(block->begin(), block->end(), value, less) -
                                block->begin());
    }

    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (const auto& rows : blocks_) {
            for (const auto& row : rows) visit(row);
        }
    }

private:
    static constexpr std::size_t kBlock = 256;

    std::pair<std::size_t, std::size_t> locate(int index) const {
        auto rest = static_cast<std::size_t>(index);
        std::size_t block = 0;
        while (rest >= blocks_[block].size()) rest -= blocks_[block++].size();
        return {block, rest};
    }

    std::vector<std::vector<T>> blocks_;
    int size_ = 0;
};

}  // namespace melodane
