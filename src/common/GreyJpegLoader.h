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
    // A bound or a failed allocation refused the picture, warnings or not: the same file is
    // refused again, so trying it again gains nothing.
    bool Refused = false;

    bool clean() const { return Loaded && Warnings == 0; }
};

// Pictures above this many pixels are refused before any memory is taken for them: a
// damaged or hostile header can otherwise ask for gigabytes.
inline constexpr std::int64_t MaxGreyJpegPixels = std::int64_t{1} << 28;

// What decoding the JPEG in memory to grey takes beyond its bytes, read from its header: every
// coefficient of every component from the first scan to the last when the file has more than
// one scan (2 bytes each: 6 a pixel at 4:4:4, 3 at 4:2:0, 2 for grey), libjpeg's tables and row
// buffers, and the grey picture. -1 when the header cannot be read.
// A file is decoded only when this fits in the memory the machine can spare now
// (SpareMemoryBytes, less the part of the picture that the bitmap already holds), and libjpeg
// itself is held to the same bound; otherwise it is refused before the memory is taken.
std::int64_t GreyJpegMemoryNeed(const std::uint8_t* data, std::size_t size);

// A file of several scans with more scans than this is refused: every scan runs over the whole
// picture the header claims, so a few kilobytes of empty scans can cost seconds and the memory of
// that picture. libjpeg writes 10 scans, editors and cameras fewer; libjpeg-turbo leaves the
// bound to the application (TurboJPEG's own is 500, which lets through the 400-scan file that took
// 24 s and 790 MB here). The bound holds where libjpeg reads the scans, whatever the bytes between
// them; a count of the file's scans refuses most such files before any memory is taken.
inline constexpr int MaxProgressiveScans = 100;

// Decoding work is counted in blocks of an empty scan (about 10 ns each here): every block that a
// scan covers is one; every block of the grey picture (its 64 pixels, counted from the frame's size
// whatever the sampling: a luminance sampled more coarsely than the chroma is stretched to the
// whole picture, 8 blocks of it for each one decoded at 4 x 2) and every
// block kept from the first scan to the last (cleared, and read back for the picture) is
// HeavyBlockWork. A file may cost FreeDecodeWork, and DecodeWorkPerByte more for each of its
// bytes; beyond that it is refused, before decoding when its scans show it and else at the scan
// that gets there.
// The free part takes 0.2-0.35 s, so a file of a few hundred bytes, arithmetic-coded or not,
// costs no more (such files took up to 5 s); it still decodes a flat picture of 20 MP in any of
// libjpeg's usual codings however well it compresses (a white 6000 x 4000 arithmetic-coded file is
// 338 bytes). 64 blocks a byte is 8 a bit: a photo of a real scene spends several bits a block (a
// 150 MP progressive 4:4:4 photo needs 2.5 MB for its 175 Mi blocks of work and is tens of MB);
// what is refused are near-flat pictures that no camera gives, such as a white 40 MP page in
// progressive 4:4:4 in a few kilobytes.
inline constexpr std::int64_t FreeDecodeWork = std::int64_t{24} << 20;
inline constexpr std::int64_t DecodeWorkPerByte = 64;
inline constexpr std::int64_t HeavyBlockWork = 16;

// The scans (SOS segments) of a JPEG in memory, counted up to `limit + 1`: segments are walked
// by their lengths, entropy-coded data up to the marker that ends it, and bytes between segments
// that are no marker are passed over as libjpeg passes over them (with a warning).
int CountJpegScans(const std::uint8_t* data, std::size_t size, int limit);

// A file too short to hold one bit for each block of the picture its header claims is not
// decoded: it is reported as cut short (a warning, "Premature end of JPEG file: ...").
// Memory that cannot be had (the picture's, the file's bytes or libjpeg's own) refuses the
// picture like the bounds above: "Picture needs too much memory to load".
// Both leave `out` empty unless the report says Loaded; its memory is kept and used again, so
// photo after photo decoded into one bitmap takes no fresh pages. The file is read whole first.
GreyJpegReport LoadGreyJpeg(const std::string& path, GreyBitmap& out);
GreyJpegReport DecodeGreyJpeg(const std::uint8_t* data, std::size_t size, GreyBitmap& out);

struct GreyJpegTestHooks {
    // The memory a decode may take, in place of what the machine can spare; 0: the machine's again.
    static void SpareMemory(std::int64_t bytes);
    // false: files are not counted before decoding, only the scans libjpeg reads are.
    static void CountScansFirst(bool count);
};
