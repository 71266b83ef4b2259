/*
 * Builds test JPEGs in memory with libjpeg from raw pixel rows, with options for quality, sampling
 * factors, arithmetic coding, restart rows, JFIF headers and progressive scan scripts.
 * EncodeJpegPixels applies libjpeg's defaults first and then overrides them. A custom scan script
 * replaces the simple progression when own sampling factors are given or a scan count is asked
 * for. ClaimSize walks the segment lengths to the first frame header and rewrites the height and
 * width stored there. The compressed data is left as it was, so the header then disagrees with the
 * content.
 */
#include "TestJpeg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace {

// A valid script of `count` scans over one component: DC first, then each AC coefficient alone,
// its first scan leaving out as many low bits as later scans add back one by one.
std::vector<jpeg_scan_info> ManyScans(int count)
{
    constexpr int MaxLowBits = 12;  // libjpeg takes at most 13
    // The bounds are one DC scan plus 63 coefficients with at most 13 scans each, which makes 820,
    // and at least one AC scan after the DC scan.
    if (count < 2 || count > 1 + 63 * (MaxLowBits + 1))
        throw std::invalid_argument("EncodeJpegPixels: scans out of range");
    std::vector<jpeg_scan_info> script;
    script.push_back({1, {0}, 0, 0, 0, 0});
    // This is the ceiling of the remaining scans spread over 63 coefficients. For count 100 it is
    // 2, and the min below gives coefficients 1 to 36 two scans each and 37 to 63 one scan each: 1
    // + 72 + 27 = 100.
    const int perCoefficient = (count - 1 + 62) / 63;
    for (int k = 1; k <= 63 && static_cast<int>(script.size()) < count; ++k) {
        const int left = count - static_cast<int>(script.size());
        const int scans = std::max(1, std::min(perCoefficient, left - (63 - k)));  // later ones keep one each
        const int low = scans - 1;
        // The first scan of coefficient k sends all bits except the lowest low bits (Al = low).
        // Each refinement then adds one bit back, with Ah = bit and Al = bit - 1.
        script.push_back({1, {0}, k, k, 0, low});
        for (int bit = low; bit > 0; --bit) script.push_back({1, {0}, k, k, bit, bit - 1});
    }
    return script;
}

// Each component alone: its DC, then its AC coefficients.
std::vector<jpeg_scan_info> ScansPerComponent(int components)
{
    std::vector<jpeg_scan_info> script;
    for (int c = 0; c < components; ++c) {
        script.push_back({1, {c}, 0, 0, 0, 0});
        script.push_back({1, {c}, 1, 63, 0, 0});
    }
    return script;
}

void SetSampling(jpeg_component_info& component, const JpegEncoding::Sampling& sampling)
{
    if (sampling.across > 0) component.h_samp_factor = sampling.across;
    if (sampling.down > 0) component.v_samp_factor = sampling.down;
}

}  // namespace

std::string EncodeJpegPixels(const std::vector<std::uint8_t>& pixels, int width, int height,
                             const JpegEncoding& encoding)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(encoding.components);
    if (pixels.size() < rowBytes * static_cast<std::size_t>(height))
        throw std::invalid_argument("EncodeJpegPixels: fewer pixels than width x height x components");
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output with malloc, grows it as needed and updates buffer and
    // size. The copy is made once compression has finished, and then the buffer is freed with
    // std::free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = encoding.components;
    cinfo.in_color_space = encoding.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // in_color_space must be set before jpeg_set_defaults, and jpeg_set_defaults resets sampling,
    // quality and coding fields, so every override comes after it.
    jpeg_set_defaults(&cinfo);
    cinfo.write_JFIF_header = encoding.jfif ? TRUE : FALSE;
    jpeg_set_quality(&cinfo, encoding.quality, TRUE);
    // By default the first component is sampled 2x2 and the others 1x1, so setting the first one
    // to 1x1 removes chroma subsampling.
    if (encoding.fullColourResolution) {
        cinfo.comp_info[0].h_samp_factor = 1;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    bool ownSampling = false;
    // A zero across or down in sampling[c] keeps that component's current factor.
    for (int c = 0; c < cinfo.num_components; ++c) {
        SetSampling(cinfo.comp_info[c], encoding.sampling[c]);
        ownSampling = ownSampling || encoding.sampling[c].across > 0 || encoding.sampling[c].down > 0;
    }
    cinfo.arith_code = encoding.arithmetic ? TRUE : FALSE;
    cinfo.restart_in_rows = encoding.restartRows;
    if (encoding.progressive) jpeg_simple_progression(&cinfo);
    std::vector<jpeg_scan_info> script;
    // Own sampling factors replace the script set by jpeg_simple_progression with one that gives
    // each component its own scans, and encoding.scans is then ignored.
    if (encoding.progressive && ownSampling) {
        script = ScansPerComponent(cinfo.num_components);
        // scan_info points into script, which stays alive until the function returns, after
        // compression has ended.
        cinfo.scan_info = script.data();
        cinfo.num_scans = static_cast<int>(script.size());
    } else if (encoding.scans > 0) {
        script = ManyScans(encoding.scans);
        cinfo.scan_info = script.data();
        cinfo.num_scans = static_cast<int>(script.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg takes non-const rows but only reads them.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + cinfo.next_scanline * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return bytes;
}

void ClaimSize(std::string& jpeg, int width, int height)
{
    // Segments by their lengths up to the frame header: length (2), precision (1), height (2),
    // width (2). Frame headers are C0 to CF but for C4 (Huffman tables), C8 and CC (arithmetic
    // conditioning).
    for (std::size_t i = 2; i + 9 < jpeg.size();) {
        // Each segment starts with FF and its marker byte. The big-endian length counts its own
        // two bytes but not the marker, hence the step of 2 + length. For a JFIF file the APP0
        // segment at offset 2 has length 16, so the walk moves on to 20.
        const std::size_t length =
            (std::size_t{static_cast<unsigned char>(jpeg[i + 2])} << 8) | static_cast<unsigned char>(jpeg[i + 3]);
        const unsigned char marker = static_cast<unsigned char>(jpeg[i + 1]);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            return;
        }
        i += 2 + length;
    }
    // Reaching the end without a frame header throws, and so does a string too short to hold one.
    throw std::invalid_argument("ClaimSize: no frame header");
}

void ClaimProgressiveSize(std::string& jpeg, int side) { ClaimSize(jpeg, side, side); }
