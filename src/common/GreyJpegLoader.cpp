#include "GreyJpegLoader.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

// libjpeg reports through these hooks. A fatal error jumps back to the decode frame instead
// of the library's default exit(); warnings are counted and never printed.
struct ErrorManager {
    jpeg_error_mgr pub;  // must stay first: libjpeg sees only this part
    std::jmp_buf jump;
    int warnings;
    bool failed;
    char message[JMSG_LENGTH_MAX];
};

ErrorManager* manager(j_common_ptr cinfo) { return reinterpret_cast<ErrorManager*>(cinfo->err); }

[[noreturn]] void onError(j_common_ptr cinfo) {
    ErrorManager* err = manager(cinfo);
    (*cinfo->err->format_message)(cinfo, err->message);
    err->failed = true;
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace output: not wanted
    ErrorManager* err = manager(cinfo);
    if (err->warnings == 0) (*cinfo->err->format_message)(cinfo, err->message);
    ++err->warnings;
    ++cinfo->err->num_warnings;
}

void onOutput(j_common_ptr) {}

void installErrorManager(jpeg_decompress_struct& cinfo, ErrorManager& err) {
    std::memset(&err, 0, sizeof err);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;
    err.pub.output_message = onOutput;
}

constexpr int RowsPerRead = 16;

// The frame that setjmp returns to holds only trivially destructible locals, so the jump
// skips no destructor. The source manager is already set up by the caller.
bool decodeInto(jpeg_decompress_struct& cinfo, ErrorManager& err, GreyBitmap& out, bool& tooLarge) {
    if (setjmp(err.jump)) return false;

    jpeg_read_header(&cinfo, TRUE);
    if (static_cast<std::int64_t>(cinfo.image_width) * cinfo.image_height > MaxGreyJpegPixels) {
        tooLarge = true;
        return false;
    }
    cinfo.out_color_space = JCS_GRAYSCALE;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 1) {
        std::snprintf(err.message, sizeof err.message, "Unexpected grey output with %d components",
                      cinfo.output_components);
        return false;
    }

    out.Width = static_cast<int>(cinfo.output_width);
    out.Height = static_cast<int>(cinfo.output_height);
    out.Pixels.resize(static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height));

    JSAMPROW rows[RowsPerRead];
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION first = cinfo.output_scanline;
        JDIMENSION count = cinfo.output_height - first;
        if (count > RowsPerRead) count = RowsPerRead;
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = out.row(static_cast<int>(first + i));
        jpeg_read_scanlines(&cinfo, rows, count);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

template <typename SetSource>
GreyJpegReport decode(GreyBitmap& out, SetSource setSource) {
    out = GreyBitmap{};
    GreyJpegReport report;

    jpeg_decompress_struct cinfo;
    ErrorManager err;
    installErrorManager(cinfo, err);
    jpeg_create_decompress(&cinfo);
    setSource(cinfo);

    bool tooLarge = false;
    bool ok = false;
    try {
        ok = decodeInto(cinfo, err, out, tooLarge);
    } catch (...) {  // the pixel buffer could not be allocated
        jpeg_destroy_decompress(&cinfo);
        out = GreyBitmap{};
        throw;
    }
    jpeg_destroy_decompress(&cinfo);

    report.Warnings = err.warnings;
    report.Message = err.message;
    if (tooLarge) report.Message = "Picture too large to load";
    report.Loaded = ok;
    if (!ok) out = GreyBitmap{};
    return report;
}

}  // namespace

GreyJpegReport DecodeGreyJpeg(const std::uint8_t* data, std::size_t size, GreyBitmap& out) {
    if (data == nullptr || size == 0) {
        out = GreyBitmap{};
        GreyJpegReport report;
        report.Message = "Empty input file";
        return report;
    }
    return decode(out, [&](jpeg_decompress_struct& cinfo) {
        jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    });
}

GreyJpegReport LoadGreyJpeg(const std::string& path, GreyBitmap& out) {
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        const int savedErrno = errno;
        out = GreyBitmap{};
        GreyJpegReport report;
        report.Message = std::strerror(savedErrno);
        return report;
    }
    GreyJpegReport report;
    try {
        report = decode(out, [&](jpeg_decompress_struct& cinfo) { jpeg_stdio_src(&cinfo, file); });
    } catch (...) {
        std::fclose(file);
        throw;
    }
    std::fclose(file);
    return report;
}
