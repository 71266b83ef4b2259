#include "TestJpeg.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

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
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = encoding.components;
    cinfo.in_color_space = encoding.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    cinfo.write_JFIF_header = encoding.jfif ? TRUE : FALSE;
    jpeg_set_quality(&cinfo, encoding.quality, TRUE);
    if (encoding.fullColourResolution) {
        cinfo.comp_info[0].h_samp_factor = 1;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    if (encoding.progressive) jpeg_simple_progression(&cinfo);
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
