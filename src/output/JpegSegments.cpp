/*
 * Walks a JPEG header by each segment's length field from SOI to the first SOS, finds the XMP APP1
 * segment by its signature, picks where a new APP1 goes and builds one. GetXMP chains the walk and
 * the search; any break yields an empty payload.
 */
#include "JpegSegments.h"

namespace {
constexpr std::uint8_t SOS = 0xDA;
constexpr std::uint8_t EOI = 0xD9;
constexpr std::uint8_t APP0 = 0xE0;
constexpr std::uint8_t APP1 = 0xE1;
constexpr char Signature[] = "http://ns.adobe.com/xap/1.0/";  // 28 characters, then a NUL

std::uint8_t At(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// Markers that carry no length field, so they take two bytes each.
bool IsStandalone(std::uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }
}  // namespace

std::optional<std::vector<JpegSegment>> WalkJpegSegments(std::string_view jpeg) {
    if (jpeg.size() < 4 || At(jpeg, 0) != 0xFF || At(jpeg, 1) != 0xD8) return std::nullopt;
    std::vector<JpegSegment> segments;
    std::size_t pos = 2;
    while (true) {
        if (pos + 2 > jpeg.size() || At(jpeg, pos) != 0xFF) return std::nullopt;
        // Fill bytes (0xFF runs) may stand before a marker; they stay part of the gap.
        while (pos + 2 <= jpeg.size() && At(jpeg, pos + 1) == 0xFF) ++pos;
        if (pos + 2 > jpeg.size()) return std::nullopt;
        const std::uint8_t marker = At(jpeg, pos + 1);
        // A stuffed zero, a second SOI or an EOI before SOS breaks the chain.
        if (marker == 0x00 || marker == 0xD8 || marker == EOI) return std::nullopt;
        if (IsStandalone(marker)) {
            segments.push_back({marker, pos, 2});
            pos += 2;
            continue;
        }
        if (pos + 4 > jpeg.size()) return std::nullopt;
        // A big-endian length counting its own two bytes: 0x00 0x10 gives 16, so the segment spans
        // 18 bytes from its 0xFF.
        const std::size_t length = (std::size_t{At(jpeg, pos + 2)} << 8) | At(jpeg, pos + 3);
        if (length < 2 || pos + 2 + length > jpeg.size()) return std::nullopt;
        segments.push_back({marker, pos, 2 + length});
        pos += 2 + length;
        // Entropy-coded data follows SOS, so the walk stops with SOS included.
        if (marker == SOS) return segments;
    }
}

bool EndsWithEndOfImage(std::string_view jpeg) {
    return jpeg.size() >= 2 && At(jpeg, jpeg.size() - 2) == 0xFF && At(jpeg, jpeg.size() - 1) == EOI;
}

// sizeof takes the closing NUL too, so the view is 29 bytes and matches only when a NUL follows
// the text in the payload.
std::string_view XmpSignature() { return std::string_view(Signature, sizeof Signature); }

std::optional<std::size_t> FindXmpSegment(std::string_view jpeg, const std::vector<JpegSegment>& segments) {
    const std::string_view signature = XmpSignature();
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const JpegSegment& s = segments[i];
        // Skipping short payloads keeps the compare below from reading a cut view.
        if (s.marker != APP1 || s.payloadSize() < signature.size()) continue;
        if (jpeg.substr(s.payloadOffset(), signature.size()) == signature) return i;
    }
    return std::nullopt;
}

std::size_t NewApp1Offset(const std::vector<JpegSegment>& segments) {
    std::optional<std::size_t> afterApp0;
    for (const JpegSegment& s : segments) {
        // The first APP1 wins at once; with none, the last APP0's end, else offset 2, just past
        // SOI.
        if (s.marker == APP1) return s.end();
        if (s.marker == APP0) afterApp0 = s.end();
    }
    return afterApp0.value_or(2);
}

std::string MakeApp1Segment(std::string_view payload) {
    // The 16-bit field holds the length only when the payload stays within MaxSegmentPayload.
    const std::size_t length = payload.size() + 2;
    std::string segment;
    segment.reserve(length + 2);
    segment += static_cast<char>(0xFF);
    segment += static_cast<char>(APP1);
    // A 100-byte payload gets length 102, written as 0x00 0x66.
    segment += static_cast<char>((length >> 8) & 0xFF);
    segment += static_cast<char>(length & 0xFF);
    segment.append(payload);
    return segment;
}

std::string GetXMP(std::string_view jpeg, XmpSegmentInfo* where) {
    const auto segments = WalkJpegSegments(jpeg);
    if (!segments) return {};
    const auto index = FindXmpSegment(jpeg, *segments);
    if (!index) return {};
    const JpegSegment& s = (*segments)[*index];
    // The segment's size less its two marker bytes is its length field.
    if (where) *where = {s.offset, s.size - 2};
    return std::string(jpeg.substr(s.payloadOffset(), s.payloadSize()));
}
