#include "GreyJpegLoader.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>

#include <jpeglib.h>
#include <jerror.h>

#include "ReadAll.h"
#include "UniqueFd.h"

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

// Why a decode was given up before libjpeg failed.
enum class Refusal { None, TooLarge, TooManyScans, CutShort };

// The frame that setjmp returns to holds only trivially destructible locals, so the jump
// skips no destructor.
bool decodeInto(jpeg_decompress_struct& cinfo, ErrorManager& err, const std::uint8_t* data, std::size_t size,
                GreyBitmap& out, Refusal& refusal) {
    if (setjmp(err.jump)) return false;

    jpeg_read_header(&cinfo, TRUE);
    if (static_cast<std::int64_t>(cinfo.image_width) * cinfo.image_height > MaxGreyJpegPixels) {
        refusal = Refusal::TooLarge;
        return false;
    }
    if (cinfo.progressive_mode && CountJpegScans(data, size, MaxProgressiveScans) > MaxProgressiveScans) {
        refusal = Refusal::TooManyScans;
        return false;
    }
    // Huffman codes are at least a bit long and every block of the first component has one, so a
    // shorter file can only be cut short: no need to decode the picture its header claims.
    // Arithmetic coding can do with less.
    const jpeg_component_info& first = cinfo.comp_info[0];
    if (!cinfo.arith_code &&
        static_cast<std::int64_t>(size) * 8 < static_cast<std::int64_t>(first.width_in_blocks) * first.height_in_blocks) {
        refusal = Refusal::CutShort;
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

GreyJpegReport decode(const std::uint8_t* data, std::size_t size, GreyBitmap& out) {
    clearKeepingMemory(out);
    GreyJpegReport report;

    jpeg_decompress_struct cinfo;
    ErrorManager err;
    installErrorManager(cinfo, err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));

    Refusal refusal = Refusal::None;
    bool ok = false;
    try {
        ok = decodeInto(cinfo, err, data, size, out, refusal);
    } catch (...) {  // the pixel buffer could not be allocated
        jpeg_destroy_decompress(&cinfo);
        clearKeepingMemory(out);
        throw;
    }
    const JDIMENSION width = cinfo.image_width;
    const JDIMENSION height = cinfo.image_height;
    jpeg_destroy_decompress(&cinfo);

    report.Warnings = err.warnings;
    report.Message = err.message;
    if (refusal == Refusal::TooLarge) report.Message = "Picture too large to load";
    if (refusal == Refusal::TooManyScans)
        report.Message = "Picture needs too many scans to load: more than " + std::to_string(MaxProgressiveScans);
    if (refusal == Refusal::CutShort) {
        ++report.Warnings;  // as for any file cut short: perhaps still being written
        report.Message = "Premature end of JPEG file: too short for its " + std::to_string(width) + " x " +
                         std::to_string(height) + " picture";
    }
    if (err.overMemoryLimit) report.Message = "Picture needs too much memory to load";
    report.Loaded = ok;
    if (!ok) clearKeepingMemory(out);
    return report;
}

// The whole file, read to its end as it is now. 0, or the errno of the failing open or read.
int readWholeFile(const std::string& path, std::string& bytes) {
    const Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return errno;
    return ReadAll(file.get(), bytes);
}

}  // namespace

std::int64_t GreyJpegMemoryLimit(std::int64_t pixels) { return 4 * pixels + (std::int64_t{64} << 20); }

int CountJpegScans(const std::uint8_t* data, std::size_t size, int limit) {
    int scans = 0;
    std::size_t at = 2;  // after SOI
    while (at + 1 < size && scans <= limit) {
        if (data[at] != 0xFF) break;  // lost: libjpeg reports the damage itself
        const std::uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte before a marker
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0xD9) break;                                             // EOI
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (at + 2 > size) break;
        const std::size_t length = (std::size_t{data[at]} << 8) | data[at + 1];
        at += length;
        if (marker != 0xDA) continue;
        ++scans;
        // The scan's data ends at an FF that is neither stuffing (FF 00), a restart marker nor fill.
        while (at + 1 < size) {
            const void* ff = std::memchr(data + at, 0xFF, size - at);
            if (ff == nullptr) return scans;
            at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - data);
            if (at + 1 >= size) return scans;
            const std::uint8_t next = data[at + 1];
            if (next == 0xFF) {
                ++at;
            } else if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                at += 2;
            } else {
                break;
            }
        }
    }
    return scans;
}

GreyJpegReport DecodeGreyJpeg(const std::uint8_t* data, std::size_t size, GreyBitmap& out) {
    if (data == nullptr || size == 0) {
        clearKeepingMemory(out);
        GreyJpegReport report;
        report.Message = "Empty input file";
        return report;
    }
    GreyJpegReport report = decode(data, size, out);
    report.Opened = true;
    return report;
}

GreyJpegReport LoadGreyJpeg(const std::string& path, GreyBitmap& out) {
    std::string bytes;
    if (const int error = readWholeFile(path, bytes)) {
        clearKeepingMemory(out);
        GreyJpegReport report;
        report.Message = std::strerror(error);
        return report;
    }
    GreyJpegReport report =
        DecodeGreyJpeg(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out);
    report.Opened = true;
    return report;
}
