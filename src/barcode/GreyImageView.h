#pragma once
#include <cstddef>
#include <cstdint>

// A read-only view of an 8-bit grey picture (0 black .. 255 white), rows top to bottom.
// The engine never owns pixels: the program points this at its scan bitmap.
struct GreyImageView {
    int Width = 0;
    int Height = 0;
    const std::uint8_t* Pixels = nullptr;
    std::ptrdiff_t Stride = 0;  // bytes from one row to the next

    bool empty() const { return Pixels == nullptr || Width <= 0 || Height <= 0; }
    const std::uint8_t* row(int y) const { return Pixels + static_cast<std::ptrdiff_t>(y) * Stride; }
    std::uint8_t at(int x, int y) const { return row(y)[x]; }
};
