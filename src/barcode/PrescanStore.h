#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The grey of the listed columns of a vertical pass, gathered one picture row at a time so
// that each row's memory is visited once. All columns share one dense block, column after
// column, so a column's profile is contiguous: a 24-megapixel photo with ~270 listed columns
// needs about 1 MB instead of a map node per value.
//
// Reads index it like the per-row maps it replaces: store[row][column], where a column that
// was not kept (or a row beyond the prescan) reads as 0.
class PrescanStore {
public:
    class Row {
    public:
        Row(const PrescanStore& store, std::size_t row) : store_(store), row_(row) {}
        std::uint8_t operator[](std::int32_t column) const { return store_.grey(row_, column); }

    private:
        const PrescanStore& store_;
        std::size_t row_;
    };

    // Starts a prescan of `rows` rows keeping these columns (any order, repeats allowed);
    // every value reads 0 until filled.
    void reset(const std::vector<std::int32_t>& columns, std::int32_t rows);
    void clear();

    // Stores the kept columns of one picture row.
    void fillRow(std::int32_t row, const std::uint8_t* pixels);

    std::size_t size() const { return static_cast<std::size_t>(rows_); }  // rows
    bool empty() const { return rows_ == 0; }
    std::size_t columnCount() const { return columns_.size(); }
    bool holds(std::int32_t column) const { return slot(column) >= 0; }

    std::uint8_t grey(std::size_t row, std::int32_t column) const;
    Row operator[](std::size_t row) const { return Row(*this, row); }
    // The whole kept column, rows in order; nullptr when the column was not kept.
    const std::uint8_t* column(std::int32_t column) const;

private:
    std::int32_t slot(std::int32_t column) const {
        if (column < 0 || static_cast<std::size_t>(column) >= slotOfColumn_.size()) return -1;
        return slotOfColumn_[static_cast<std::size_t>(column)];
    }

    std::int32_t rows_ = 0;
    std::vector<std::int32_t> columns_;       // kept columns, ascending, no repeats
    std::vector<std::int32_t> slotOfColumn_;  // column -> its place in columns_, or -1
    std::vector<std::uint8_t> grey_;          // columns_.size() x rows_, column-major
};
