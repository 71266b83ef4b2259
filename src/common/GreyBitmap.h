#pragma once
#include <cstdint>
#include <vector>

// An 8-bit grey picture, rows top to bottom, no padding.
struct GreyBitmap {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;

    bool empty() const { return Width <= 0 || Height <= 0; }
    const std::uint8_t* row(int y) const { return Pixels.data() + static_cast<std::size_t>(y) * Width; }
    std::uint8_t* row(int y) { return Pixels.data() + static_cast<std::size_t>(y) * Width; }
};
