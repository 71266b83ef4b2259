#define PCRE2_CODE_UNIT_WIDTH 8
#include "PerlPattern.h"

#include <memory>
#include <stdexcept>
#include <pcre2.h>

std::string_view PerlPattern::Match::group(std::string_view subject, int index) const
{
    const std::size_t from = bounds[static_cast<std::size_t>(2 * index)];
    const std::size_t to = bounds[static_cast<std::size_t>(2 * index + 1)];
    if (from == PCRE2_UNSET || to < from) return {};
    return subject.substr(from, to - from);
}

namespace {

// The line end is fixed to LF, whatever the library was built with, so "." means the same everywhere.
pcre2_code* CompilePattern(const char* pattern, uint32_t options)
{
    std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> context(
        pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
    int error = 0;
    PCRE2_SIZE at = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, options, &error,
                                     &at, context.get());
    if (!code) {
        PCRE2_UCHAR text[256];
        pcre2_get_error_message(error, text, sizeof text);
        throw std::runtime_error(std::string("bad pattern: ") + reinterpret_cast<const char*>(text));
    }
    // Compiling to machine code is only a speed-up; the interpreter gives the same matches.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    return code;
}

uint32_t TextOptions(PatternText text)
{
    return text == PatternText::Utf8 ? PCRE2_UTF | PCRE2_MATCH_INVALID_UTF : 0;
}

}  // namespace

// The anchored form is compiled apart: machine code cannot take PCRE2_ANCHORED at match time,
// so asking for it there would send every anchored match through the interpreter.
PerlPattern::PerlPattern(const char* pattern, PatternText text) : code_(CompilePattern(pattern, TextOptions(text)))
{
    try {
        anchoredCode_ = CompilePattern(pattern, PCRE2_ANCHORED | TextOptions(text));
    } catch (...) {
        pcre2_code_free(code_);
        throw;
    }
}

PerlPattern::~PerlPattern()
{
    pcre2_code_free(anchoredCode_);
    pcre2_code_free(code_);
}

bool PerlPattern::find(std::string_view subject, std::size_t offset, Match& match, bool anchored) const
{
    pcre2_code* const code = anchored ? anchoredCode_ : code_;
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(code, nullptr), &pcre2_match_data_free);
    if (!data) throw std::bad_alloc();
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), offset, 0,
                               data.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc < 0) {
        PCRE2_UCHAR text[256];
        pcre2_get_error_message(rc, text, sizeof text);
        throw std::runtime_error(std::string("pattern match failed: ") + reinterpret_cast<const char*>(text));
    }
    const uint32_t pairs = pcre2_get_ovector_count(data.get());
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data.get());
    match.bounds.assign(vector, vector + 2 * pairs);
    return true;
}
