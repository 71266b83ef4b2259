// Reading an HTTP/1.1 answer: which answers are whole, and what the body is, however the
// bytes are split as they arrive.
#include <gtest/gtest.h>
#include <string>
#include "HttpResponseParser.h"

namespace {

// body holds whatever bytes the parser kept, even for a cut answer. error is empty exactly when
// whole is true, as the first test checks.
struct Outcome {
    bool whole;
    std::string body;
    std::string error;
};

// Feeds the answer in pieces of `step` bytes, then closes the connection.
Outcome Read(const std::string& answer, std::size_t step)
{
    HttpResponseParser parser;
    // Feeding stops once the parser is done or failed, so bytes past a complete answer never reach
    // it. For example, with Content-Length 2 and body "hello", only "he" counts.
    for (std::size_t at = 0; at < answer.size() && !parser.done() && !parser.failed(); at += step)
        parser.feed(std::string_view(answer).substr(at, step));
    // finishAtClose is consulted only when the parser neither finished nor failed. It decides
    // whether what arrived before the close counts as whole, as for an answer with no length and
    // no chunking.
    const bool whole = parser.done() || (!parser.failed() && parser.finishAtClose());
    return {whole, parser.body(), parser.error()};
}

TEST(HttpResponseParser, TellsWholeAnswersFromCutOnesAtEverySplit)
{
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const struct {
        const char* what;
        std::string answer;
        bool whole;
        std::string body;
    } cases[] = {
        {"length", ok + "Content-Length: 5\r\n\r\nhello", true, "hello"},
        {"length, bytes after it ignored", ok + "Content-Length: 2\r\n\r\nhello", true, "he"},
        {"length short", ok + "Content-Length: 9\r\n\r\nhello", false, "hello"},
        {"chunked", ok + "Transfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n1\r\n!\r\n0\r\nT: 1\r\n\r\n", true,
         "hello!"},
        {"chunked, lower case, bare LF", "HTTP/1.1 200 OK\nTRANSFER-ENCODING: Chunked\n\n3\nabc\n0\n\n", true,
         "abc"},
        {"chunked cut inside a chunk", ok + "Transfer-Encoding: chunked\r\n\r\n10\r\nhello", false, "hello"},
        {"chunked cut after a chunk", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", false, "hello"},
        {"chunked cut in the last chunk's line", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0", false,
         "hello"},
        {"chunked cut before the final blank line", ok + "Transfer-Encoding: chunked\r\n\r\n0\r\n", false, ""},
        {"chunked wins over a length", ok + "Content-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n",
         true, "ab"},
        {"no length: ends at the close", ok + "\r\nall of it", true, "all of it"},
        {"error status with its page", "HTTP/1.1 500 Oops\r\nContent-Length: 3\r\n\r\nbad", true, "bad"},
        {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 1\r\n\r\nx", true, "x"},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", true, ""},
        {"closed in the headers", ok + "Content-Len", false, ""},
        {"closed before anything", "", false, ""},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, ""},
        {"bad chunk size", ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", false, ""},
        {"chunk without its CR LF", ok + "Transfer-Encoding: chunked\r\n\r\n1\r\nab\r\n0\r\n\r\n", false, "a"},
        {"two lengths", ok + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab", false, ""},
        {"negative length", ok + "Content-Length: -1\r\n\r\n", false, ""},
        {"status line too long", "HTTP/1.1 200 " + std::string(9000, 'k') + "\r\nContent-Length: 1\r\n\r\nx", false, ""},
        {"chunk-size line too long", ok + "Transfer-Encoding: chunked\r\n\r\n1;" + std::string(9000, 'e') +
         "\r\nx\r\n0\r\n\r\n", false, ""},
    };
    for (const auto& c : cases) {
        // Steps of 1 and 3 split every line, header and chunk boundary. A step of size+1 delivers
        // the answer in one piece. All three must give the same outcome.
        for (std::size_t step : {std::size_t(1), std::size_t(3), c.answer.size() + 1}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(step));
            const Outcome outcome = Read(c.answer, step);
            EXPECT_EQ(outcome.whole, c.whole) << outcome.error;
            EXPECT_EQ(outcome.body, c.body);
            EXPECT_EQ(outcome.error.empty(), c.whole);
        }
    }
}

TEST(HttpResponseParser, GivesStatusHeadersAndTheCutOffReason)
{
    HttpResponseParser parser;
    // Header lookup ignores the case of the name and trims blanks around the value. Only 4 of the
    // 10 announced body bytes arrive.
    parser.feed("HTTP/1.1 404 Not Found\r\nLocation:  /x \r\ncontent-length: 10\r\n\r\n1234");
    EXPECT_EQ(parser.status(), 404);
    EXPECT_EQ(parser.header("LOCATION"), "/x");
    EXPECT_EQ(parser.contentLength(), 10);
    // A close does not complete an answer whose Content-Length is unmet, and the error counts the
    // bytes received against those announced.
    EXPECT_FALSE(parser.finishAtClose());
    EXPECT_EQ(parser.error(), "The answer was cut off after 4 of 10 bytes.");
}

TEST(HttpResponseParser, RefusesEndlessHeaderLines)
{
    HttpResponseParser parser;
    // The header line never ends. feed returns false on 100 KiB of it and leaves the parser
    // failed, like the 9000-byte lines refused in the case table.
    parser.feed("HTTP/1.1 200 OK\r\nX: ");
    const std::string filler(100 * 1024, 'a');
    EXPECT_FALSE(parser.feed(filler));
    EXPECT_TRUE(parser.failed());
}

}  // namespace
