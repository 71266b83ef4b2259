/*
 * Holds the prescanned columns as one column-major byte block. reset drops negative columns, sorts
 * the rest and removes repeats. It also builds a lookup from column to slot and zeroes the block.
 * fillRow then writes one picture row across every slot. Reads go through the lookup, so a column
 * that was not kept reads as 0 or nullptr.
 */
#include "PrescanStore.h"

#include <algorithm>

void PrescanStore::reset(const std::vector<std::int32_t>& columns, std::int32_t rows) {
    columns_.clear();
    for (std::int32_t c : columns)
        if (c >= 0) columns_.push_back(c);
    std::sort(columns_.begin(), columns_.end());
    columns_.erase(std::unique(columns_.begin(), columns_.end()), columns_.end());

    rows_ = std::max<std::int32_t>(rows, 0);
    // The lookup is indexed directly by column number. Its length is the largest kept column plus
    // one, whatever the number of columns kept.
    slotOfColumn_.assign(columns_.empty() ? 0 : static_cast<std::size_t>(columns_.back()) + 1, -1);
    for (std::size_t i = 0; i < columns_.size(); ++i)
        slotOfColumn_[static_cast<std::size_t>(columns_[i])] = static_cast<std::int32_t>(i);
    grey_.assign(columns_.size() * static_cast<std::size_t>(rows_), 0);
}

void PrescanStore::clear() {
    rows_ = 0;
    columns_.clear();
    slotOfColumn_.clear();
    grey_.clear();
    // clear() alone would keep the capacity, so this releases the block itself.
    grey_.shrink_to_fit();
}

void PrescanStore::fillRow(std::int32_t row, const std::uint8_t* pixels) {
    if (row < 0 || row >= rows_) return;
    const std::size_t height = static_cast<std::size_t>(rows_);
    // Slot i of row r sits at i * rows_ + r. For example, with 1000 rows, row 5 of slot 2 is byte
    // 2005.
    std::uint8_t* target = grey_.data() + row;
    for (std::size_t i = 0; i < columns_.size(); ++i)
        target[i * height] = pixels[columns_[i]];
}

std::uint8_t PrescanStore::grey(std::size_t row, std::int32_t column) const {
    const std::int32_t s = slot(column);
    if (s < 0 || row >= static_cast<std::size_t>(rows_)) return 0;
    return grey_[static_cast<std::size_t>(s) * static_cast<std::size_t>(rows_) + row];
}

const std::uint8_t* PrescanStore::column(std::int32_t column) const {
    const std::int32_t s = slot(column);
    if (s < 0) return nullptr;
    return grey_.data() + static_cast<std::size_t>(s) * static_cast<std::size_t>(rows_);
}
