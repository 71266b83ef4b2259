// The name a renamed photo gets: the catalog number in place of its base name, with a suffix
// raised while the name is taken in the target folder.
#include <set>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "FileSystem.h"
#include "NewName.h"
#include "SuffixNumbering.h"

namespace {

// One naming row: the photo's file name, whether every image gets a suffix, the start number the
// suffix counter reads, the suffix format, the names already in the target folder, and the
// expected full name and suffix alone (empty when no suffix was added).
struct NamingCase {
    const char* label;
    std::string photo;
    bool suffixAll;
    int start;
    std::string format;
    std::vector<std::string> taken;  // names already in the target folder
    std::string newName, suffix;
};

// Every case uses the catalog number "QZX0012345". The start number is passed as a lambda, so
// ChooseNewName reads it only when it needs it (see the test below). Taken names are compared
// through SameNameNoCase, so "qzx0012345.JPG" in the folder blocks "QZX0012345.jpg".
NewName Choose(const NamingCase& c) {
    return ChooseNewName(
        c.photo, "QZX0012345", c.suffixAll, [&] { return c.start; },
        [&](int n) { return FormatSuffix(n, c.format); },
        [&](const std::string& name) {
            // A straight search over the taken names; the same name listed twice changes nothing.
            for (const auto& t : c.taken)
                if (SameNameNoCase(t, name)) return true;
            return false;
        });
}

}  // namespace

// Worked rows: with "taken twice" the plain name and _1 are both taken, so the counter goes on to
// _2. In "start 5 unused without suffix all" the counter begins at 1 even though the start is 5.
// In "letters past z" the start 26 gives -z, which is taken, so 27 gives -aa. "own name taken"
// shows that in Rename Only the photo's current name counts against it.
TEST(ChooseNewName, NamingTable) {
    const NamingCase cases[] = {
        {"plain", "IMG_0001.jpg", false, 1, "_#", {}, "QZX0012345.jpg", ""},
        {"taken once", "IMG_0001.jpg", false, 1, "_#", {"QZX0012345.jpg"}, "QZX0012345_1.jpg", "_1"},
        {"taken twice", "IMG_0001.jpg", false, 1, "_#", {"QZX0012345.jpg", "QZX0012345_1.jpg"}, "QZX0012345_2.jpg", "_2"},
        {"suffix all", "IMG_0001.jpg", true, 1, "_#", {}, "QZX0012345_1.jpg", "_1"},
        {"suffix all, taken", "IMG_0001.jpg", true, 1, "_#", {"QZX0012345_1.jpg"}, "QZX0012345_2.jpg", "_2"},
        {"start 5, suffix all", "IMG_0001.jpg", true, 5, "_#", {}, "QZX0012345_5.jpg", "_5"},
        {"start 5, suffix all, taken", "IMG_0001.jpg", true, 5, "_#", {"QZX0012345_5.jpg"}, "QZX0012345_6.jpg", "_6"},
        {"start 5 unused without suffix all", "IMG_0001.jpg", false, 5, "_#", {"QZX0012345.jpg"}, "QZX0012345_1.jpg", "_1"},
        {"padded", "IMG_0001.jpg", true, 1, "_###", {}, "QZX0012345_001.jpg", "_001"},
        {"letters", "IMG_0001.jpg", true, 1, "-@", {}, "QZX0012345-a.jpg", "-a"},
        {"letters, taken", "IMG_0001.jpg", true, 1, "-@", {"QZX0012345-a.jpg"}, "QZX0012345-b.jpg", "-b"},
        {"letters past z", "IMG_0001.jpg", true, 26, "-@", {"QZX0012345-z.jpg"}, "QZX0012345-aa.jpg", "-aa"},
        {"taken in other letter case", "IMG_0001.jpg", false, 1, "_#", {"qzx0012345.JPG"}, "QZX0012345_1.jpg", "_1"},
        {"extension keeps its case", "IMG_0001.JPG", false, 1, "_#", {}, "QZX0012345.JPG", ""},
        {"base in any letter case", "img_0001.jpg", false, 1, "_#", {}, "QZX0012345.jpg", ""},
        {"every occurrence before the extension", "IMG_1.IMG_1.jpg", false, 1, "_#", {}, "QZX0012345.QZX0012345.jpg", ""},
        {"every occurrence, suffix all", "IMG_1.IMG_1.jpg", true, 1, "_#", {}, "QZX0012345_1.QZX0012345_1.jpg", "_1"},
        {"short base never reaches the extension", "g.jpg", false, 1, "_#", {}, "QZX0012345.jpg", ""},
        {"short base, suffix all", "g.jpg", true, 1, "_#", {}, "QZX0012345_1.jpg", "_1"},
        {"short base, taken", "J.JPG", false, 1, "_#", {"QZX0012345.JPG"}, "QZX0012345_1.JPG", "_1"},
        {"empty base", ".jpg", false, 1, "_#", {}, "QZX0012345.jpg", ""},
        {"blank base", " .jpg", true, 1, "_#", {}, "QZX0012345_1.jpg", "_1"},
        {"empty base, taken", ".jpg", false, 1, "_#", {"QZX0012345.jpg"}, "QZX0012345_1.jpg", "_1"},
        // Rename Only: the photo itself is in the target folder, so its own name counts as taken.
        {"own name taken", "QZX0012345.jpg", false, 1, "_#", {"QZX0012345.jpg"}, "QZX0012345_1.jpg", "_1"},
    };
    // SCOPED_TRACE puts the row's label on any failure, so a failing row can be told apart from
    // its neighbours.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const NewName chosen = Choose(c);
        EXPECT_EQ(chosen.Name, c.newName);
        EXPECT_EQ(chosen.Suffix, c.suffix);
    }
}

// The start lambda throws the way a bad edit would. Without suffix-all the plain name is free, so
// the start is never read and the rename succeeds. With suffix-all the exception leaves
// ChooseNewName unchanged.
TEST(ChooseNewName, StartNumberIsReadOnlyWithSuffixAllImages) {
    // An edit that holds no number fails the rename only where the number is used.
    const auto failingStart = []() -> int { throw std::invalid_argument("not a number"); };
    const auto format = [](int n) { return FormatSuffix(n, "_#"); };
    const auto nothingTaken = [](const std::string&) { return false; };
    EXPECT_EQ(ChooseNewName("IMG_0001.jpg", "QZX0012345", false, failingStart, format, nothingTaken).Name,
              "QZX0012345.jpg");
    EXPECT_THROW(ChooseNewName("IMG_0001.jpg", "QZX0012345", true, failingStart, format, nothingTaken),
                 std::invalid_argument);
}

TEST(ReplaceAllNoCase, ReplacesEveryOccurrenceOnceFromTheLeft) {
    EXPECT_EQ(ReplaceAllNoCase("a.jpg.JPG", ".jpg", ""), "a");
    // ".jpg" is found at index 2 and removed, leaving "a." + "jpg" = "a.jpg". The joined result is
    // not searched again.
    EXPECT_EQ(ReplaceAllNoCase("a..jpgjpg", ".jpg", ""), "a.jpg");  // no second round over the result
    // An empty pattern leaves the text as it is.
    EXPECT_EQ(ReplaceAllNoCase("abc", "", "x"), "abc");
    // Case folding does not reach these bytes: the lowercase two-byte letter differs from its
    // capital, so only the exact capital bytes are replaced.
    EXPECT_EQ(ReplaceAllNoCase("\xc3\xa4" "A\xc3\x84", "\xc3\x84", "o"), "\xc3\xa4" "Ao");  // non-ASCII by bytes
}
