#include "GreyJpegLoader.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// libjpeg reports through these hooks. A fatal error jumps back to the decode frame instead
// of the library's default exit(); warnings are counted and never printed.
struct ErrorManager {
    jpeg_error_mgr pub;  // must stay first: libjpeg sees only this part
    std::jmp_buf jump;
    int warnings;
    bool failed;
    bool overMemoryLimit;
    char message[JMSG_LENGTH_MAX];
};

ErrorManager* manager(j_common_ptr cinfo) { return reinterpret_cast<ErrorManager*>(cinfo->err); }

[[noreturn]] void onError(j_common_ptr cinfo) {
    ErrorManager* err = manager(cinfo);
    (*cinfo->err->format_message)(cinfo, err->message);
    err->failed = true;
    // Without a backing store libjpeg says so when the memory limit is reached.
    err->overMemoryLimit = cinfo->err->msg_code == JERR_NO_BACKING_STORE || cinfo->err->msg_code == JERR_OUT_OF_MEMORY;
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
    cinfo.mem->max_memory_to_use =
        static_cast<long>(GreyJpegMemoryLimit(static_cast<std::int64_t>(cinfo.image_width) * cinfo.image_height));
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

// Empties the picture but keeps its memory: loading photo after photo into one bitmap then
// costs no fresh pages.
void clearKeepingMemory(GreyBitmap& picture) {
    picture.Width = 0;
    picture.Height = 0;
    picture.Pixels.clear();
}

template <typename SetSource>
GreyJpegReport decode(GreyBitmap& out, SetSource setSource) {
    clearKeepingMemory(out);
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
        clearKeepingMemory(out);
        throw;
    }
    jpeg_destroy_decompress(&cinfo);

    report.Warnings = err.warnings;
    report.Message = err.message;
    if (tooLarge) report.Message = "Picture too large to load";
    if (err.overMemoryLimit) report.Message = "Picture needs too much memory to load";
    report.Loaded = ok;
    if (!ok) clearKeepingMemory(out);
    return report;
}

}  // namespace

std::int64_t GreyJpegMemoryLimit(std::int64_t pixels) { return 4 * pixels + (std::int64_t{64} << 20); }

GreyJpegReport DecodeGreyJpeg(const std::uint8_t* data, std::size_t size, GreyBitmap& out) {
    if (data == nullptr || size == 0) {
        clearKeepingMemory(out);
        GreyJpegReport report;
        report.Message = "Empty input file";
        return report;
    }
    GreyJpegReport report = decode(out, [&](jpeg_decompress_struct& cinfo) {
        jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    });
    report.Opened = true;
    return report;
}

GreyJpegReport LoadGreyJpeg(const std::string& path, GreyBitmap& out) {
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        const int savedErrno = errno;
        clearKeepingMemory(out);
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
    report.Opened = true;
    return report;
}
