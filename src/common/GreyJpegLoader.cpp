#include "GreyJpegLoader.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <fcntl.h>

#include <jpeglib.h>
#include <jerror.h>

#include "ReadAll.h"
#include "SpareMemory.h"
#include "UniqueFd.h"

namespace {

std::int64_t spareMemoryForTests = 0;
bool countScansFirst = true;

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

constexpr const char* OutOfMemoryText = "Picture needs too much memory to load";

// Why a decode was given up before libjpeg failed.
enum class Refusal { None, TooLarge, TooManyScans, CutShort, TooMuchWork, TooMuchMemory };

// libjpeg's tables, its row buffers (a few rows of every component) and our row pointers: about
// 150 KB for a picture 16384 pixels wide, whatever its height.
std::int64_t workingMemory(const jpeg_decompress_struct& cinfo) {
    return (std::int64_t{1} << 20) + std::int64_t{16} * cinfo.image_width * cinfo.num_components;
}

// The coefficients libjpeg keeps from the first scan to the last, as it sizes them: every
// component, padded to whole MCUs. Nothing for a file of one scan, decoded row by row.
std::int64_t coefficientMemory(jpeg_decompress_struct& cinfo) {
    if (!jpeg_has_multiple_scans(&cinfo)) return 0;
    std::int64_t bytes = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& component = cinfo.comp_info[c];
        const std::int64_t across = (component.width_in_blocks + component.h_samp_factor - 1) /
                                    component.h_samp_factor * component.h_samp_factor;
        const std::int64_t down = (component.height_in_blocks + component.v_samp_factor - 1) /
                                  component.v_samp_factor * component.v_samp_factor;
        bytes += across * down * static_cast<std::int64_t>(sizeof(JBLOCK));
    }
    return bytes;
}

// All that decoding takes beyond the file's bytes, with `pictureBytes` of the grey picture still
// to be found: the one sum that both the guard and GreyJpegMemoryNeed give.
std::int64_t decodeMemory(jpeg_decompress_struct& cinfo, std::int64_t pictureBytes) {
    return workingMemory(cinfo) + coefficientMemory(cinfo) + pictureBytes;
}

std::int64_t blocksOf(const jpeg_component_info& component) {
    return static_cast<std::int64_t>(component.width_in_blocks) * component.height_in_blocks;
}

// The blocks that make the grey picture: those of the frame, whatever the sampling (a luminance
// sampled more coarsely than the chroma is stretched to the whole picture, 8 blocks for each one
// decoded at 4 x 2), but every block of every component of a file coded in RGB, whose grey is made
// from all three (the most finely sampled of them alone has the frame's blocks).
std::int64_t pictureBlocks(const jpeg_decompress_struct& cinfo) {
    if (cinfo.jpeg_color_space != JCS_RGB)
        return (std::int64_t{cinfo.image_width} + DCTSIZE - 1) / DCTSIZE *
               ((std::int64_t{cinfo.image_height} + DCTSIZE - 1) / DCTSIZE);
    std::int64_t blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c) blocks += blocksOf(cinfo.comp_info[c]);
    return blocks;
}

std::int64_t firstScanBlocks(const jpeg_decompress_struct& cinfo) {
    std::int64_t blocks = 0;
    for (int c = 0; c < cinfo.comps_in_scan; ++c) blocks += blocksOf(*cinfo.cur_comp_info[c]);
    return blocks;
}

// Walks the segments of a JPEG in memory as libjpeg reads them and hands `onScan` the bytes of
// each SOS segment after its length, up to `limit + 1` scans; returns the scans seen. Segments are
// walked by their lengths, entropy-coded data up to the marker that ends it.
template <typename OnScan>
int walkScans(const std::uint8_t* data, std::size_t size, int limit, OnScan onScan) {
    int scans = 0;
    std::size_t at = 2;  // after SOI
    while (at + 1 < size && scans <= limit) {
        if (data[at] != 0xFF) {  // not a marker: libjpeg skips to the next FF, and so do we
            const void* ff = std::memchr(data + at, 0xFF, size - at);
            if (ff == nullptr) break;
            at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - data);
            continue;
        }
        const std::uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte before a marker
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0x00) continue;  // a stuffed FF out of a scan: skipped like any other stray byte
        if (marker == 0xD9) break;                                             // EOI
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (at + 2 > size) break;
        const std::size_t length = (std::size_t{data[at]} << 8) | data[at + 1];
        const std::size_t start = at + 2;
        at += length;
        if (marker != 0xDA) continue;
        ++scans;
        if (length > 2 && start < size) onScan(data + start, std::min(length - 2, size - start));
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

// The blocks a scan covers, from its SOS segment: those of each component it names.
std::int64_t scanBlocks(const jpeg_decompress_struct& cinfo, const std::uint8_t* sos, std::size_t length) {
    std::int64_t blocks = 0;
    for (std::size_t i = 0; i < sos[0] && 2 + 2 * i < length; ++i) {
        for (int c = 0; c < cinfo.num_components; ++c)
            if (cinfo.comp_info[c].component_id == sos[1 + 2 * i]) blocks += blocksOf(cinfo.comp_info[c]);
    }
    return blocks;
}

std::int64_t workLimit(std::size_t size) {
    return FreeDecodeWork + DecodeWorkPerByte * static_cast<std::int64_t>(size);
}

// libjpeg's progress monitor, which it calls before each row of MCUs it reads while it takes in
// a file of several scans (and before each output call of a file of one): the scan bound and the
// work bound hold there, on the scans libjpeg actually reads, whatever bytes stand around them.
struct ScanWatch {
    jpeg_progress_mgr pub;  // must stay first: libjpeg sees only this part
    std::int64_t work;      // blocks of work so far, the grey picture's included
    std::int64_t limit;
    int scan;               // the scan whose rows `rows` has counted
    JDIMENSION rows;
    Refusal refusal;
};

// The blocks of one row of MCUs of the scan being read: a scan of one component reads as many
// block rows of it as its vertical sampling factor.
std::int64_t blocksPerRow(const jpeg_decompress_struct& cinfo) {
    const int blockRows = cinfo.comps_in_scan == 1 ? cinfo.cur_comp_info[0]->v_samp_factor : 1;
    return static_cast<std::int64_t>(cinfo.MCUs_per_row) * cinfo.blocks_in_MCU * blockRows;
}

[[noreturn]] void refuse(j_decompress_ptr cinfo, Refusal refusal) {
    reinterpret_cast<ScanWatch*>(cinfo->progress)->refusal = refusal;
    std::longjmp(manager(reinterpret_cast<j_common_ptr>(cinfo))->jump, 1);
}

void onProgress(j_common_ptr common) {
    const j_decompress_ptr cinfo = reinterpret_cast<j_decompress_ptr>(common);
    ScanWatch* watch = reinterpret_cast<ScanWatch*>(cinfo->progress);
    if (cinfo->input_scan_number != watch->scan) {
        watch->scan = cinfo->input_scan_number;
        watch->rows = 0;
    }
    if (cinfo->input_iMCU_row > watch->rows) {
        watch->work += static_cast<std::int64_t>(cinfo->input_iMCU_row - watch->rows) * blocksPerRow(*cinfo);
        watch->rows = cinfo->input_iMCU_row;
    }
    if (cinfo->input_scan_number > MaxProgressiveScans) refuse(cinfo, Refusal::TooManyScans);
    if (watch->work > watch->limit) refuse(cinfo, Refusal::TooMuchWork);
}

std::int64_t spareMemory() { return spareMemoryForTests > 0 ? spareMemoryForTests : SpareMemoryBytes(); }

// The frame that setjmp returns to holds only trivially destructible locals, so the jump
// skips no destructor.
bool decodeInto(jpeg_decompress_struct& cinfo, ErrorManager& err, ScanWatch& watch, const std::uint8_t* data,
                std::size_t size, GreyBitmap& out, std::int64_t& memory, std::int64_t& spare) {
    if (setjmp(err.jump)) return false;

    jpeg_read_header(&cinfo, TRUE);
    const std::int64_t pixels = static_cast<std::int64_t>(cinfo.image_width) * cinfo.image_height;
    if (pixels > MaxGreyJpegPixels) {
        watch.refusal = Refusal::TooLarge;
        return false;
    }
    // The scans as libjpeg will read them, walked before any memory is taken for them: too many of
    // them, or too much work in them, refuse most hostile files at once.
    std::int64_t scansWork = firstScanBlocks(cinfo);
    if (countScansFirst && jpeg_has_multiple_scans(&cinfo)) {
        scansWork = 0;
        const int scans = walkScans(data, size, MaxProgressiveScans, [&](const std::uint8_t* sos, std::size_t length) {
            scansWork += scanBlocks(cinfo, sos, length);
        });
        if (scans > MaxProgressiveScans) {
            watch.refusal = Refusal::TooManyScans;
            return false;
        }
    }
    // Huffman codes are at least a bit long and every block of the first component has one, so a
    // shorter file can only be cut short: no need to decode the picture its header claims.
    // Arithmetic coding can do with less.
    const jpeg_component_info& first = cinfo.comp_info[0];
    if (!cinfo.arith_code && static_cast<std::int64_t>(size) * 8 < blocksOf(first)) {
        watch.refusal = Refusal::CutShort;
        return false;
    }
    // The grey picture, the blocks kept between scans and the scans: the monitor counts the scans
    // again as libjpeg reads them.
    watch.work = HeavyBlockWork * (pictureBlocks(cinfo) + coefficientMemory(cinfo) / static_cast<std::int64_t>(sizeof(JBLOCK)));
    watch.limit = workLimit(size);
    if (watch.work + scansWork > watch.limit) {
        watch.refusal = Refusal::TooMuchWork;
        return false;
    }
    // The bitmap's memory is used again: only the part of the picture it cannot hold is new.
    const std::int64_t pictureGrowth =
        pixels - std::min<std::int64_t>(pixels, static_cast<std::int64_t>(out.Pixels.capacity()));
    spare = spareMemory();
    memory = decodeMemory(cinfo, pictureGrowth);
    if (memory > spare) {
        watch.refusal = Refusal::TooMuchMemory;
        return false;
    }
    cinfo.mem->max_memory_to_use = static_cast<long>(spare - pictureGrowth);
    cinfo.progress = &watch.pub;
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
        const JDIMENSION firstRow = cinfo.output_scanline;
        JDIMENSION count = cinfo.output_height - firstRow;
        if (count > RowsPerRead) count = RowsPerRead;
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = out.row(static_cast<int>(firstRow + i));
        jpeg_read_scanlines(&cinfo, rows, count);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

bool readHeader(jpeg_decompress_struct& cinfo, ErrorManager& err) {
    if (setjmp(err.jump)) return false;
    jpeg_read_header(&cinfo, TRUE);
    return true;
}

std::string megabytes(std::int64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; }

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

    ScanWatch watch{};
    watch.pub.progress_monitor = onProgress;
    std::int64_t memory = 0;
    std::int64_t spare = 0;
    bool ok = false;
    bool outOfMemory = false;
    try {
        ok = decodeInto(cinfo, err, watch, data, size, out, memory, spare);
    } catch (const std::bad_alloc&) {  // the picture's memory could not be had after all
        outOfMemory = true;
    }
    const JDIMENSION width = cinfo.image_width;
    const JDIMENSION height = cinfo.image_height;
    jpeg_destroy_decompress(&cinfo);

    report.Warnings = err.warnings;
    report.Message = err.message;
    const Refusal refusal = watch.refusal;
    if (refusal == Refusal::TooLarge) report.Message = "Picture too large to load";
    if (refusal == Refusal::TooManyScans)
        report.Message = "Picture needs too many scans to load: more than " + std::to_string(MaxProgressiveScans);
    if (refusal == Refusal::CutShort) {
        ++report.Warnings;  // as for any file cut short: perhaps still being written
        report.Message = "Premature end of JPEG file: too short for its " + std::to_string(width) + " x " +
                         std::to_string(height) + " picture";
    }
    if (refusal == Refusal::TooMuchWork)
        report.Message = "Picture needs too much decoding for its " + std::to_string(size) + " bytes";
    if (refusal == Refusal::TooMuchMemory)
        report.Message = "Picture needs too much memory to load: " + megabytes(memory) + ", with " +
                         megabytes(spare) + " to spare";
    else if (err.overMemoryLimit || outOfMemory)
        report.Message = OutOfMemoryText;
    // A file cut short may be whole at the next try; what a bound refuses is refused again.
    report.Refused = (refusal != Refusal::None && refusal != Refusal::CutShort) || err.overMemoryLimit || outOfMemory;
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

std::int64_t GreyJpegMemoryNeed(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size == 0) return -1;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    installErrorManager(cinfo, err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    const std::int64_t need =
        readHeader(cinfo, err) ? decodeMemory(cinfo, static_cast<std::int64_t>(cinfo.image_width) * cinfo.image_height) : -1;
    jpeg_destroy_decompress(&cinfo);
    return need;
}

void GreyJpegTestHooks::SpareMemory(std::int64_t bytes) { spareMemoryForTests = bytes; }

void GreyJpegTestHooks::CountScansFirst(bool count) { countScansFirst = count; }

int CountJpegScans(const std::uint8_t* data, std::size_t size, int limit) {
    return walkScans(data, size, limit, [](const std::uint8_t*, std::size_t) {});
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
    int error = 0;
    try {
        error = readWholeFile(path, bytes);
    } catch (const std::bad_alloc&) {
        clearKeepingMemory(out);
        GreyJpegReport report;
        report.Opened = true;
        report.Refused = true;
        report.Message = OutOfMemoryText;
        return report;
    }
    if (error != 0) {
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
