// The compiled pattern: where a search starts, what anchoring allows, and the groups it gives.
#include <gtest/gtest.h>
#include "PerlPattern.h"

namespace {

TEST(PerlPattern, AnchoredFindsOnlyAtTheOffsetAndSearchFindsTheFirstAfterIt)
{
    // Matched twice, the pattern also shows that the anchored and the searching forms are one pattern.
    const PerlPattern pattern("a(b+)c");
    const std::string_view subject = "xx abbc abc";
    const struct {
        std::size_t offset;
        bool anchored;
        bool found;
        std::size_t start;
        std::string_view group;
    } cases[] = {
        {0, false, true, 3, "bb"},  // the first match at or after the offset
        {0, true, false, 0, ""},    // nothing starts at 0
        {3, true, true, 3, "bb"},
        {4, true, false, 0, ""},    // inside the first match
        {4, false, true, 8, "b"},
        {8, true, true, 8, "b"},
        {9, false, false, 0, ""},
    };
    for (const auto& c : cases) {
        PerlPattern::Match match;
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << (c.anchored ? " anchored" : ""));
        ASSERT_EQ(pattern.find(subject, c.offset, match, c.anchored), c.found);
        if (!c.found) continue;
        EXPECT_EQ(match.start(), c.start);
        EXPECT_EQ(match.group(subject, 1), c.group);
    }
}

TEST(PerlPattern, DotStopsAtALineFeedAndABadPatternThrows)
{
    const PerlPattern pattern("a.b");
    PerlPattern::Match match;
    EXPECT_FALSE(pattern.find("a\nb", 0, match, true));
    EXPECT_TRUE(pattern.find("a\rb", 0, match, true));
    EXPECT_THROW(PerlPattern("a(b"), std::runtime_error);
}

}  // namespace
