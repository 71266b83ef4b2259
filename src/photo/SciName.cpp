// The bare scientific name in a name with its author: genus, epithet and an infraspecific
// rank with its name, as far as they are there.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <memory>
#include <stdexcept>
#include <pcre2.h>
#include "ProcessPhoto.h"

namespace {

// The "." after the rank matches any one character, as it always has.
constexpr const char* SciNamePattern = "[A-Z][a-z]+( [a-z]+( (subsp|var|f|ssp|v). [a-z]+)?)?";

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// Compiled once, on first use. UTF mode, so "." takes one whole character; invalid UTF-8 in
// the text is skipped over rather than failing the match.
const pcre2_code* SciNameCode()
{
    static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(SciNamePattern), PCRE2_ZERO_TERMINATED,
                                             PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
        if (compiled == nullptr) throw std::logic_error("scientific-name pattern does not compile");
        return std::unique_ptr<pcre2_code, CodeDeleter>(compiled);
    }();
    return code.get();
}

}  // namespace

AnsiString ExtractSciName(const AnsiString& text)
{
    const pcre2_code* code = SciNameCode();
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(pcre2_match_data_create_from_pattern(code, nullptr));
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match.get(),
                               nullptr);
    if (rc < 0) return {};
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
    return text.substr(ovector[0], ovector[1] - ovector[0]);
}
