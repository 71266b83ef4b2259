/*
 * Parses one HTTP/1.x response as a state machine fed in pieces. feed() uses takeLine() to cut
 * status, header, chunk-size and trailer lines off the input, carrying an unfinished line in
 * pending_ between calls, and copies body bytes straight into body_. The empty line after the
 * headers makes startBody() choose the framing: chunked first, then Content-Length, else read to
 * the close. finishAtClose() decides whether a closed connection left the answer whole. Any error
 * moves the parser to Failed, where it stays.
 */
#include "HttpResponseParser.h"

#include <algorithm>
#include <charconv>

namespace {

// A status line and headers longer than this are no answer we can use.
constexpr std::size_t MaxHeaderBytes = 64 * 1024;
// Status and chunk lines get this limit, while a single header or trailer line may use the whole
// header budget.
constexpr std::size_t MaxLineBytes = 8 * 1024;

bool SameAsciiNoCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Only ASCII letters are folded and other bytes must match exactly; the four-iterator
        // equal also rejects names of different length.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

bool HttpResponseParser::fail(std::string why)
{
    state_ = State::Failed;
    error_ = std::move(why);
    return false;
}

bool HttpResponseParser::takeLine(std::string_view& rest, std::string& line)
{
    const std::size_t end = rest.find('\n');
    const std::size_t limit = state_ == State::Headers || state_ == State::Trailers ? MaxHeaderBytes
                                                                                   : MaxLineBytes;
    if (end == std::string_view::npos) {
        pending_.append(rest);
        rest = {};
        if (pending_.size() > limit) fail("The answer has a line too long to read");
        // When the limit was passed, the state is now Failed and rest is empty, so feed() stops
        // and reports false.
        return false;
    }
    line = std::move(pending_);
    // A moved-from string is valid but not surely empty, so it is cleared before it holds the next
    // partial line.
    pending_.clear();
    line.append(rest.substr(0, end));
    rest.remove_prefix(end + 1);
    // A lone LF ends a line as well as CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The same limit whether the line came in pieces or in one read.
    if (line.size() > limit) return fail("The answer has a line too long to read");
    // Two bytes are counted per line even after a lone LF. The count is never reset, so interim
    // 1xx answers share the budget with the final one.
    headerBytes_ += line.size() + 2;
    if (state_ <= State::Headers && headerBytes_ > MaxHeaderBytes)
        return fail("The answer's headers are too long");
    return true;
}

bool HttpResponseParser::readStatusLine(const std::string& line)
{
    // "HTTP/1.x NNN reason"
    if (line.size() < 12 || line.compare(0, 7, "HTTP/1.") != 0 || line[8] != ' ')
        return fail("The server's answer is not HTTP");
    int code = 0;
    // The shortest accepted line is 12 bytes, as in "HTTP/1.1 200". The code must be exactly three
    // digits from 100 up, and a reason phrase needs a space before it, so "HTTP/1.1 2000" is
    // refused.
    const auto [end, ec] = std::from_chars(line.data() + 9, line.data() + 12, code);
    if (ec != std::errc() || end != line.data() + 12 || code < 100 || (line.size() > 12 && line[12] != ' '))
        return fail("The server's answer is not HTTP");
    status_ = code;
    // A final answer after an interim one starts with no headers of its own.
    headers_.clear();
    state_ = State::Headers;
    return true;
}

bool HttpResponseParser::readHeaderLine(const std::string& line)
{
    if (line.empty()) return startBody();
    if (line.front() == ' ' || line.front() == '\t') return fail("The answer's headers cannot be read");
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return fail("The answer's headers cannot be read");
    headers_.emplace_back(line.substr(0, colon), std::string(Trim(std::string_view(line).substr(colon + 1))));
    return true;
}

std::string HttpResponseParser::header(std::string_view name) const
{
    for (const auto& [key, value] : headers_)
        if (SameAsciiNoCase(key, name)) return value;
    return {};
}

bool HttpResponseParser::startBody()
{
    // An interim answer (100 Continue and the like) is followed by the real one.
    if (status_ >= 100 && status_ <= 199 && status_ != 101) {
        // 101 is not treated as interim here and goes on to choose a body framing.
        state_ = State::StatusLine;
        return true;
    }
    body_.clear();
    if (status_ == 204 || status_ == 304) {
        state_ = State::Done;
        return true;
    }
    const std::string coding = header("Transfer-Encoding");
    if (!coding.empty()) {
        // Only the last coding decides: "gzip, chunked" is chunked, while "gzip" alone is read
        // until the close.
        const std::size_t comma = coding.rfind(',');
        const std::string_view last = Trim(comma == std::string::npos ? std::string_view(coding)
                                                                      : std::string_view(coding).substr(comma + 1));
        framing_ = SameAsciiNoCase(last, "chunked") ? Framing::Chunked : Framing::Close;
        state_ = framing_ == Framing::Chunked ? State::ChunkSize : State::Body;
        return true;
    }
    std::string lengthText;
    for (const auto& [key, value] : headers_) {
        if (!SameAsciiNoCase(key, "Content-Length")) continue;
        // Repeats are compared as text, so "10" twice passes and "10" with "010" fails.
        if (!lengthText.empty() && lengthText != value) return fail("The answer declares two lengths");
        lengthText = value;
    }
    if (lengthText.empty()) {
        framing_ = Framing::Close;
        state_ = State::Body;
        return true;
    }
    std::int64_t length = -1;
    const auto [end, ec] = std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
    // The value is already trimmed; a sign, a fraction or trailing text is refused.
    if (ec != std::errc() || end != lengthText.data() + lengthText.size() || length < 0)
        return fail("The answer's length cannot be read");
    framing_ = Framing::Length;
    remaining0_ = remaining_ = length;
    state_ = length == 0 ? State::Done : State::Body;
    return true;
}

bool HttpResponseParser::readChunkSize(const std::string& line)
{
    std::string_view digits = line;
    digits = Trim(digits.substr(0, digits.find(';')));  // chunk extensions are ignored
    std::uint64_t size = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
    // Hexadecimal, so "1a;x=y" reads as 26. The cap keeps the size inside the signed remaining_.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || size > (1ULL << 62))
        return fail("The answer's chunks cannot be read");
    remaining_ = static_cast<std::int64_t>(size);
    // A zero chunk ends the data, and trailers follow up to an empty line.
    state_ = size == 0 ? State::Trailers : State::ChunkData;
    return true;
}

bool HttpResponseParser::feed(std::string_view bytes)
{
    std::string line;
    while (!bytes.empty()) {
        switch (state_) {
        case State::Done:
            return true;
        case State::Failed:
            return false;
        case State::Body:
        case State::ChunkData: {
            // With close framing every byte belongs to the body; otherwise no more is taken than
            // the length or the current chunk still owes.
            const std::size_t take = framing_ == Framing::Close
                                         ? bytes.size()
                                         : static_cast<std::size_t>(std::min<std::int64_t>(remaining_, bytes.size()));
            body_.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (framing_ == Framing::Close) break;
            remaining_ -= static_cast<std::int64_t>(take);
            // After chunk data, an empty line must come before the next size line.
            if (remaining_ == 0) state_ = state_ == State::Body ? State::Done : State::ChunkEnd;
            break;
        }
        case State::StatusLine:
            // A false takeLine() without failure means the line is unfinished; the loop then ends
            // because bytes is empty.
            if (takeLine(bytes, line) && !readStatusLine(line)) return false;
            break;
        case State::Headers:
            if (takeLine(bytes, line) && !readHeaderLine(line)) return false;
            break;
        case State::ChunkSize:
            if (takeLine(bytes, line) && !readChunkSize(line)) return false;
            break;
        case State::ChunkEnd:
            if (takeLine(bytes, line)) {
                if (!line.empty()) return fail("The answer's chunks cannot be read");
                state_ = State::ChunkSize;
            }
            break;
        case State::Trailers:
            if (takeLine(bytes, line) && line.empty()) state_ = State::Done;
            break;
        }
    }
    return !failed();
}

bool HttpResponseParser::finishAtClose()
{
    // With no length and no chunks, the close itself ends the body.
    if (state_ == State::Body && framing_ == Framing::Close) state_ = State::Done;
    if (done() || failed()) return done();
    // Before the headers end, receiving nothing at all, not even part of a status line, reads as
    // no answer.
    if (state_ <= State::Headers)
        return fail(status_ == 0 && pending_.empty() ? "The server closed the connection without an answer"
                                                     : "The server closed the connection in the middle of its headers");
    // remaining0_ keeps the declared length, which remaining_ has been counting down.
    if (framing_ == Framing::Length)
        return fail("The answer was cut off after " + std::to_string(body_.size()) + " of " +
                    std::to_string(remaining0_) + " bytes.");
    return fail("The answer was cut off before its last chunk");
}
