#pragma once
// The JPEG header walked segment by segment by their lengths (never searched for marker
// bytes), the XMP APP1 segment among them, and where a new APP1 goes. No I/O here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct JpegSegment {
    std::uint8_t marker = 0;   // second byte of the marker, e.g. 0xE1 for APP1
    std::size_t offset = 0;    // offset of the 0xFF that opens the marker
    std::size_t size = 0;      // marker, length field and payload
    std::size_t payloadOffset() const { return offset + 4; }
    std::size_t payloadSize() const { return size >= 4 ? size - 4 : 0; }
    std::size_t end() const { return offset + size; }
};

// The segments after SOI up to and including the first SOS; nothing when the chain is broken
// (no SOI, a byte that is no marker, a length that runs past the end, no SOS).
std::optional<std::vector<JpegSegment>> WalkJpegSegments(std::string_view jpeg);

// True when the file's last two bytes are the end-of-image marker.
bool EndsWithEndOfImage(std::string_view jpeg);

// The 29-byte signature that opens the payload of an XMP APP1 segment.
std::string_view XmpSignature();

// Largest payload one segment can carry: the 16-bit length counts itself.
constexpr std::size_t MaxSegmentPayload = 65533;

// Index of the first APP1 segment whose payload begins with the XMP signature.
std::optional<std::size_t> FindXmpSegment(std::string_view jpeg, const std::vector<JpegSegment>& segments);

// Where a new APP1 goes: after the first APP1, else after the APP0 segments, else after SOI.
std::size_t NewApp1Offset(const std::vector<JpegSegment>& segments);

// 0xFF 0xE1, the big-endian length (payload + 2), the payload. The payload must fit.
std::string MakeApp1Segment(std::string_view payload);

struct XmpSegmentInfo {
    std::size_t markerOffset = 0;
    std::size_t segmentLength = 0;  // the length field: payload + 2
};

// The payload (signature included) of the photo's XMP segment, or an empty text when the
// photo has none or its segment chain is broken.
std::string GetXMP(std::string_view jpeg, XmpSegmentInfo* where = nullptr);
