// The segment walk: where a new APP1 goes, which segment is the XMP one, broken chains.
#include <gtest/gtest.h>

#include "JpegSegments.h"
#include "OutputTestSupport.h"
#include "XmpLayout.h"

namespace {
// Inside an APP2 payload these bytes hold an FF E1 pair with a length, the word xmpmeta and a
// packet trailer; the literal holds NULs, so the length is given, and sizeof - 1 drops only the
// literal's terminator.
std::string App2WithTraps() {
    // Bytes that a search for markers or "xmpmeta" would take for an XMP segment.
    static constexpr char bytes[] = "TRAP\0\xFF\xE1\x00\x10xmpmeta<?xpacket end=\"w\"?>\xFF\xE0";
    return std::string(bytes, sizeof bytes - 1);
}
// Dereferences the walk unchecked, so the JPEG given must walk.
std::size_t SegmentEnd(const std::string& jpeg, std::size_t index) { return WalkJpegSegments(jpeg)->at(index).end(); }
}  // namespace

TEST(JpegSegments, NewApp1GoesAfterFirstApp1ElseApp0ElseSoi) {
    const std::string jfif = MakeJpeg({});
    const std::string bare = MakeJpeg({.jfif = false});
    // EXIF APP1 right after SOI in a file without APP0.
    const std::string camera = InsertSegmentAfterSoi(bare, 0xE1, ExifPayload());
    const std::string jfifTrap = InsertSegmentAfterFirst(jfif, 0xE2, App2WithTraps());
    // Adds a second APP0 after the first, so the last APP0 is at index 1.
    const std::string twoApp0 = InsertSegmentAfterFirst(jfif, 0xE0, std::string("JFXX\0\x13", 6));
    const std::string progressive = MakeJpeg({.progressive = true});
    struct Case {
        const char* name;
        const std::string& jpeg;
        std::size_t expected;
    };
    // Each expected offset follows the test's name: the end of the first APP1, else of the last
    // APP0, else 2, right after SOI.
    const Case cases[] = {
        {"camera EXIF", camera, SegmentEnd(camera, 0)},
        {"JFIF only", jfif, SegmentEnd(jfif, 0)},
        {"JFIF + APP2 with FF E1 bytes", jfifTrap, SegmentEnd(jfifTrap, 0)},
        {"two APP0", twoApp0, SegmentEnd(twoApp0, 1)},
        {"no APP segment", bare, 2},
        {"progressive", progressive, SegmentEnd(progressive, 0)},
    };
    for (const Case& c : cases) {
        const auto segments = WalkJpegSegments(c.jpeg);
        ASSERT_TRUE(segments) << c.name;
        // Every walk must stop at the start-of-scan marker.
        EXPECT_EQ(segments->back().marker, 0xDA) << c.name;
        EXPECT_EQ(NewApp1Offset(*segments), c.expected) << c.name;
        // No fixture here has an XMP segment, and GetXMP then gives an empty string.
        EXPECT_FALSE(FindXmpSegment(c.jpeg, *segments)) << c.name;
        EXPECT_EQ(GetXMP(c.jpeg), "") << c.name;
        EXPECT_TRUE(EndsWithEndOfImage(c.jpeg)) << c.name;
    }
}

TEST(JpegSegments, GetXmpReturnsThePayloadOfTheSignedSegment) {
    const std::string camera = InsertSegmentAfterSoi(MakeJpeg({.jfif = false}), 0xE1, ExifPayload());
    const std::string payload = BuildNewXmpPayload({{"dwc:Occurrence", "dwc:catalogNumber", "QZX1"}});
    const std::size_t at = SegmentEnd(camera, 0);
    const std::string jpeg = camera.substr(0, at) + MakeApp1Segment(payload) + camera.substr(at);
    XmpSegmentInfo where;
    EXPECT_EQ(GetXMP(jpeg, &where), payload);
    // markerOffset is where the FF E1 of the XMP segment starts, here right after the EXIF APP1.
    EXPECT_EQ(where.markerOffset, at);
    // The segment length counts the payload plus its own two length bytes.
    EXPECT_EQ(where.segmentLength, payload.size() + 2);
    // The last 19 characters of the payload are the packet's end trailer.
    EXPECT_EQ(GetXMP(jpeg).substr(payload.size() - 19), "<?xpacket end=\"w\"?>");
}

TEST(JpegSegments, BrokenChainsAreRefused) {
    const std::string jpeg = MakeJpeg({});
    // SOI takes bytes 0 and 1, so APP0 starts at 2 and its length bytes are at 4 and 5.
    const std::size_t app0 = 2;
    std::string badLength = jpeg;
    // A high length byte of 0x7F makes the length at least 32512, beyond this small file.
    badLength[app0 + 2] = static_cast<char>(0x7F);  // runs past the end
    std::string shortLength = jpeg;
    shortLength[app0 + 2] = 0;
    // Length 1 is less than the two length bytes themselves.
    shortLength[app0 + 3] = 1;
    std::string notAMarker = jpeg;
    // The byte where the next segment's FF should be.
    notAMarker[SegmentEnd(jpeg, 0)] = 0x12;
    const std::string cases[] = {
        "", std::string("\xFF\xD8", 2), jpeg.substr(1), badLength, shortLength, notAMarker,
        jpeg.substr(0, SegmentEnd(jpeg, 0) + 3),  // cut inside the next segment's length
        std::string("\xFF\xD8\xFF\xD9", 4),       // no image at all
    };
    // The size in each message tells which case failed.
    for (const std::string& c : cases) EXPECT_FALSE(WalkJpegSegments(c)) << c.size();
    // A file cut in its entropy-coded data still walks, but lacks its end marker.
    const std::string cut = jpeg.substr(0, jpeg.size() - 20);
    EXPECT_TRUE(WalkJpegSegments(cut));
    EXPECT_FALSE(EndsWithEndOfImage(cut));
}
