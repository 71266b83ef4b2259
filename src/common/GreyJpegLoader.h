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
    bool Opened = false;   // the file could be opened (LoadGreyJpeg); always true for memory input
    bool Loaded = false;   // a picture came out (possibly with warnings)
    int Warnings = 0;      // libjpeg warnings seen while decoding
    std::string Message;   // the error, or else the first warning; empty when clean

    bool clean() const { return Loaded && Warnings == 0; }
};

// Pictures above this many pixels are refused before any memory is taken for them: a
// damaged or hostile header can otherwise ask for gigabytes.
inline constexpr std::int64_t MaxGreyJpegPixels = std::int64_t{1} << 28;

// The working memory libjpeg may take beyond the grey picture: 4 bytes per pixel and 64 MiB.
// Baseline files need little; a progressive file keeps every coefficient of every colour
// component until its last scan (3 bytes per pixel at 4:2:0, 6 at 4:4:4), so a small hostile
// or broken progressive file that claims a large picture is refused instead of taking gigabytes.
std::int64_t GreyJpegMemoryLimit(std::int64_t pixels);

// Both leave `out` empty unless the report says Loaded; its memory is kept and used again, so
// photo after photo decoded into one bitmap takes no fresh pages.
GreyJpegReport LoadGreyJpeg(const std::string& path, GreyBitmap& out);
GreyJpegReport DecodeGreyJpeg(const std::uint8_t* data, std::size_t size, GreyBitmap& out);
