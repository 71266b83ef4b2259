/*
 * Helpers for the output tests: a fake output host, synthetic JPEGs, segment splicing and running
 * exiftool or exiv2 through the shell. FakeOutputHost keeps one text entry per field. fill writes
 * an entry and FieldTable at once, while collectFieldsFromPhotoForm copies every entry into
 * FieldTable with double quotes rewritten. MakeJpeg encodes a small gradient image, and the
 * splicing helpers build a marker, a big-endian length and a payload and put the result after SOI
 * or after the first walked segment. RunTool runs a command with stderr merged into its output,
 * and ShellQuote makes each argument one shell word for it.
 */
#include "OutputTestSupport.h"

#include <cstdio>
#include <regex>
#include <stdexcept>

#include <QCryptographicHash>

#include "FieldTable.h"
#include "Globals.h"
#include "JpegSegments.h"
#include "TestJpeg.h"

// One empty entry per field, so at() throws for a field number outside the table.
FakeOutputHost::FakeOutputHost() : entries(Field::Count) {}

void FakeOutputHost::collectFieldsFromPhotoForm() {
    for (std::size_t i = 0; i < FieldTable.size(); ++i) {
        std::string value;
        // Each double quote becomes two single quotes, so a"b is stored as a''b.
        for (char c : entries[i]) value += c == '"' ? std::string("''") : std::string(1, c);
        FieldTable[i].Value = value;
    }
}

void FakeOutputHost::setFieldText(int field, const std::string& text) {
    // Records every call in order before storing the text.
    setCalls.emplace_back(field, text);
    entries.at(field) = text;
}

std::string FakeOutputHost::extractSciName(const std::string& text) const {
    // A capitalised word, an optional lower-case epithet and an optional rank with a further
    // epithet; regex_search takes the first match, so "det. Usnea florida" gives "Usnea florida",
    // and text with no match gives "".
    static const std::regex pattern("[A-Z][a-z]+( [a-z]+( (subsp|var|f|ssp|v). [a-z]+)?)?");
    std::smatch match;
    return std::regex_search(text, match, pattern) ? match.str() : std::string();
}

void FakeOutputHost::fill(int field, const std::string& value) {
    // Sets the entry and FieldTable at once, without the quote rewriting of
    // collectFieldsFromPhotoForm.
    entries.at(field) = value;
    FieldTable.at(field).Value = value;
}

void ResetFieldTable() {
    // Cleared first so that rebuilding does not add entries to an existing table.
    FieldTable.clear();
    BuildFieldTable();
}

std::string MakeJpeg(const JpegOptions& options) {
    // Three bytes per pixel; the sizes are multiplied in size_t.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(options.width) * options.height * 3);
    for (int y = 0; y < options.height; ++y)
        for (int x = 0; x < options.width; ++x) {
            std::uint8_t* pixel = &pixels[(static_cast<std::size_t>(y) * options.width + x) * 3];
            // The casts keep the low eight bits, so x = 60 gives 300 mod 256 = 44.
            pixel[0] = static_cast<std::uint8_t>(x * 5);
            pixel[1] = static_cast<std::uint8_t>(y * 7);
            pixel[2] = static_cast<std::uint8_t>((x * y) & 0xFF);
        }
    JpegEncoding encoding;
    encoding.jfif = options.jfif;
    encoding.progressive = options.progressive;
    return EncodeJpegPixels(pixels, options.width, options.height, encoding);
}

namespace {
std::string Segment(unsigned char marker, const std::string& payload) {
    // The length counts its own two bytes and is written big-endian: a 4-byte payload gives 00 06.
    const std::size_t length = payload.size() + 2;
    std::string s{static_cast<char>(0xFF), static_cast<char>(marker), static_cast<char>(length >> 8),
                  static_cast<char>(length & 0xFF)};
    return s + payload;
}
}  // namespace

std::string InsertSegmentAfterSoi(const std::string& jpeg, unsigned char marker, const std::string& payload) {
    // Bytes 0 and 1 are SOI, so the new segment comes first after it.
    return jpeg.substr(0, 2) + Segment(marker, payload) + jpeg.substr(2);
}

std::string InsertSegmentAfterFirst(const std::string& jpeg, unsigned char marker, const std::string& payload) {
    const auto segments = WalkJpegSegments(jpeg);
    if (!segments || segments->empty()) throw std::runtime_error("fixture JPEG has no segments");
    // The new segment goes right after the first segment the walk found.
    const std::size_t at = segments->front().end();
    return jpeg.substr(0, at) + Segment(marker, payload) + jpeg.substr(at);
}

std::string ExifPayload() {
    // "Exif\0\0", TIFF header (II, 42, IFD at 8), one entry: Make (0x010F), ASCII, 4 bytes "Cam\0".
    const unsigned char tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0,  1, 0,  0x0F, 0x01, 2, 0, 4, 0, 0, 0,
                                  'C', 'a', 'm', 0,  0, 0, 0, 0};
    return std::string("Exif\0\0", 6) + std::string(reinterpret_cast<const char*>(tiff), sizeof tiff);
}

std::string WithoutXmpSegment(const std::string& jpeg) {
    const auto segments = WalkJpegSegments(jpeg);
    // A JPEG that does not walk, or has no XMP segment, is returned unchanged.
    if (!segments) return jpeg;
    const auto index = FindXmpSegment(jpeg, *segments);
    if (!index) return jpeg;
    const JpegSegment& s = (*segments)[*index];
    return jpeg.substr(0, s.offset) + jpeg.substr(s.end());
}

bool HaveTool(const std::string& name) {
    // command -v exits 0 only when the shell finds the name; all output is discarded.
    return RunTool("command -v " + ShellQuote(name) + " >/dev/null 2>&1").exitCode == 0;
}

ToolRun RunTool(const std::string& commandLine) {
    ToolRun run;
    // stderr is merged into stdout, so output holds both streams.
    FILE* pipe = ::popen((commandLine + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // A command ended by a signal gives -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    // Each single quote becomes '\'' so that it's becomes 'it'\''s', one shell word.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Sha256(const std::string& bytes) {
    // The digest is returned as lower-case hex.
    return QCryptographicHash::hash(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}
