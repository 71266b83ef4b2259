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

// A progressive file with more scans than this is refused before decoding: every scan runs over
// the whole picture the header claims, so a few kilobytes of empty scans can cost seconds and
// the memory of that picture. libjpeg writes 10 scans, editors and cameras fewer; libjpeg-turbo
// leaves the bound to the application (TurboJPEG's own is 500, which lets through the 400-scan
// file that took 24 s and 790 MB here).
inline constexpr int MaxProgressiveScans = 100;

// The scans (SOS segments) of a JPEG in memory, counted up to `limit + 1`: segments are walked
// by their lengths, entropy-coded data up to the marker that ends it.
int CountJpegScans(const std::uint8_t* data, std::size_t size, int limit);

// A file too short to hold one bit for each block of the picture its header claims is not
// decoded: it is reported as cut short (a warning, "Premature end of JPEG file: ...").
// Both leave `out` empty unless the report says Loaded; its memory is kept and used again, so
// photo after photo decoded into one bitmap takes no fresh pages. The file is read whole first.
GreyJpegReport LoadGreyJpeg(const std::string& path, GreyBitmap& out);
GreyJpegReport DecodeGreyJpeg(const std::uint8_t* data, std::size_t size, GreyBitmap& out);
