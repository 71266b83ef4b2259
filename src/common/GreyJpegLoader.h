#pragma once
// Decodes a JPEG straight to 8-bit grey (the luminance channel, no colour conversion) with
// the accurate integer DCT. libjpeg's errors never end the process: they come back as a
// failed report. Warnings (corrupt data, a file cut short) still give a picture but are
// counted, so a caller can treat a photo that is still being written as not ready yet.
#include <cstddef>
#include <cstdint>
#include <string>
#include "GreyBitmap.h"

struct GreyJpegReport {
    bool Loaded = false;   // a picture came out (possibly with warnings)
    int Warnings = 0;      // libjpeg warnings seen while decoding
    std::string Message;   // the error, or else the first warning; empty when clean

    bool clean() const { return Loaded && Warnings == 0; }
};

// Pictures above this many pixels are refused before any memory is taken for them: a
// damaged or hostile header can otherwise ask for gigabytes.
inline constexpr std::int64_t MaxGreyJpegPixels = std::int64_t{1} << 28;

// Both leave `out` empty unless the report says Loaded.
GreyJpegReport LoadGreyJpeg(const std::string& path, GreyBitmap& out);
GreyJpegReport DecodeGreyJpeg(const std::uint8_t* data, std::size_t size, GreyBitmap& out);
