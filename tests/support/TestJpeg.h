#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How a test picture is written. The defaults are a camera's: three components, 4:2:0, baseline.
struct JpegEncoding {
    int components = 3;                 // 3: RGB, 1: grey
    int quality = 85;
    bool progressive = false;
    bool jfif = true;                   // false: no APP0 segment
    bool fullColourResolution = false;  // 4:4:4 instead of 4:2:0
    bool arithmetic = false;            // arithmetic coding instead of Huffman (SOF9, SOF10)
    int restartRows = 0;                // a restart marker every this many MCU rows; 0: none
    // Progressive with this many scans (grey only, 2 to 820): the DC scan, then bands of one
    // coefficient each, refined bit by bit.
    int scans = 0;
    // Sampling factors (across, down) of each component in place of the ones above; 0: as above.
    // A crafted file may give a chroma component more than the luminance. With any set, a
    // progressive file codes each component in scans of its own (DC, then AC).
    struct Sampling { int across = 0, down = 0; };
    Sampling sampling[3];
};

// JPEG bytes of interleaved pixels: rows top to bottom, `components` bytes a pixel, no padding.
std::string EncodeJpegPixels(const std::vector<std::uint8_t>& pixels, int width, int height,
                             const JpegEncoding& encoding = {});

// Makes the frame header (any SOF) of the JPEG bytes claim `width` x `height` pixels, as a crafted
// file does; the scans stay those of the real picture.
void ClaimSize(std::string& jpeg, int width, int height);
// The same for a square of `side` pixels, in a progressive file.
void ClaimProgressiveSize(std::string& jpeg, int side);
