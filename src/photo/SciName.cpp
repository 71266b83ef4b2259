// The bare scientific name in a name with its author: genus, epithet and an infraspecific
// rank with its name, as far as they are there.
#include "PerlPattern.h"
#include "ProcessPhoto.h"

namespace {

// The "." after the rank matches any one character, as it always has; read as UTF-8, so it
// takes one whole character.
const PerlPattern& SciNamePattern()
{
    static const PerlPattern pattern("[A-Z][a-z]+( [a-z]+( (subsp|var|f|ssp|v). [a-z]+)?)?", PatternText::Utf8);
    return pattern;
}

}  // namespace

AnsiString ExtractSciName(const AnsiString& text)
{
    PerlPattern::Match match;
    if (!SciNamePattern().find(text, 0, match)) return {};
    return AnsiString(match.group(text, 0));
}
