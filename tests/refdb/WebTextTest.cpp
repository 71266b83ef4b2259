// Downloading a portal page: the escape steps, error statuses as answers, transport failures.
#include <gtest/gtest.h>
#include <QTcpServer>
#include "RefdbTestSupport.h"
#include "WebText.h"

namespace {

// Each row pairs an input with its exact expected output. The rows show that only escapes in the
// decoder's table are replaced, some in either hex case and some only in the case the table lists.
// Every other backslash sequence, including the JSON ones, stays byte for byte.
TEST(DecodeWebText, ResolvesOnlyTheFiftyEscapesInTheirCaseRules)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {R"(Caf\u00e9 Caf\u00E9 Caf\U00e9)", "Café Café Café"},
        {R"(M\u00fcller M\u00FCller)", R"(Müller M\u00FCller)"},   // step 2 only as written
        {R"(\u009a \u009A)", R"(š \u009A)"},                       // step 1 only as written
        {R"(\u00dd)", "í"},                                         // í, not Ý
        {R"(a\u00a0b \u0088)", "a b ˆ"},
        {R"(\u00e3 \" \\ \/)", R"(\u00e3 \" \\ \/)"},              // escapes outside the table stay
        {R"(\\u00e9)", "\\é"},                                      // not parsed as JSON
        {R"(\u03b1\u03B2 \u0161\u015F)", "αβ šş"},
        {R"(\u00e)", R"(\u00e)"},                                   // too short at the end
    };
    // Streaming c.in into the message names the failing row, since every row fails on the same
    // source line.
    for (const auto& c : cases) EXPECT_EQ(DecodeWebText(c.in), c.out) << c.in;
}

// The step works on text, not structure. A comma inside a string value goes as well. In ",," only
// the comma touching the quote goes, and a blank between comma and quote keeps the comma.
TEST(DecodeWebText, RemovesEachCommaRightBeforeAQuote)
{
    EXPECT_EQ(DecodeWebText(R"({"a":"x","b":1,"c":"y,"})"), R"({"a":"x""b":1"c":"y"})");
    EXPECT_EQ(DecodeWebText(R"(a,,"b" a, "b" a,1)"), R"(a,"b" a, "b" a,1)");
}

TEST(DecodeWebText, KeepsRawUtf8AndDropsALeadingByteOrderMark)
{
    // The three byte order mark bytes are dropped only at the very start, while multi-byte UTF-8
    // sequences pass through unchanged. The second check keeps the same bytes when they come later
    // in the text.
    EXPECT_EQ(DecodeWebText("\xEF\xBB\xBFZ\xC3\xBCrich \xE2\x80\x93 \xF0\x9F\x8C\xBF"),
              "Z\xC3\xBCrich \xE2\x80\x93 \xF0\x9F\x8C\xBF");
    EXPECT_EQ(DecodeWebText("x\xEF\xBB\xBF"), "x\xEF\xBB\xBF");
}

TEST(DecodeWebText, DropsEveryNulAndJoinsWhatStoodEitherSide)
{
    using namespace std::string_literals;
    // std::string rows built with the s suffix keep their embedded NULs; a const char* row would
    // end at the first one.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"\"Nul\0in name\"\"author\":\"A\""s, "\"Nul" "in name\"\"author\":\"A\""s},
        {"\0\0x\0"s, "x"},
        {"a,\0\"b\" \\u00e9\0"s, "a\"b\" \xC3\xA9"},  // gone before the comma step looks
        {"\xEF\xBB\xBF\0z"s, "z"},
    };
    // In the third row the comma sits next to the quote only once the NUL between them is gone,
    // yet it still goes, so NULs are dropped first. In the fourth row the leading byte order mark
    // goes even though a NUL follows it.
    for (const auto& c : cases) EXPECT_EQ(DecodeWebText(c.in), c.out);
}

// The fetch tests below use server, address() and recorder from UpdateFixture.
class FetchTest : public testing::Test, public UpdateFixture {};

TEST_F(FetchTest, AnErrorStatusIsAnAnswerAndAnEmptyBodyIsNoFailure)
{
    server.setPage("/err", {500, R"(Server error \u00e9,"x")", false});
    server.setPage("/empty", {200, "", false});
    // ok stays true for a 500 answer, because the status goes into status. The body is decoded
    // like any page and loses its escape and its comma before the quote.
    const WebText err = FetchWebText(address("/err"));
    EXPECT_TRUE(err.ok);
    EXPECT_EQ(err.status, 500);
    EXPECT_EQ(err.text, R"(Server error é"x")");
    EXPECT_FALSE(err.successStatus());
    EXPECT_EQ(err.describe(), "HTTP status 500, text/html; charset=utf-8");
    const WebText empty = FetchWebText(address("/empty"));
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.text.empty());
    // Neither the error status nor the empty body led to a box for the user.
    EXPECT_TRUE(recorder->shown.empty());
}

TEST_F(FetchTest, TransportFailuresAreReportedOnceAndGiveAnEmptyText)
{
    TestHttpServer::Page cut{200, QByteArray(5000, 'a'), false};
    cut.cutAfter = 1000;
    TestHttpServer::Page cutChunk = cut;
    cutChunk.chunked = true;
    TestHttpServer::Page never{200, QByteArray(5000, 'a'), true};
    never.cutAfter = 10;
    server.setPage("/cut", cut);
    server.setPage("/cutchunk", cutChunk);
    server.setPage("/stall", {200, "x", true});
    server.setPage("/never", never);
    server.setPage("/big", {200, QByteArray(ShortLimits().maxBytes + 1, 'a'), false});
    const std::string refused = "http://127.0.0.1:1/x";  // a privileged port that nothing here serves

    const std::string addresses[] = {address("/cut"), address("/cutchunk"), address("/stall"),
                                     address("/never"), address("/big"), refused, "ftp://127.0.0.1/x"};
    for (const std::string& a : addresses) {
        SCOPED_TRACE(a);
        // One message of any text is scripted per address, so a second report for the same failure
        // fails the test.
        recorder->expectMessage();
        const WebText page = FetchWebText(a);
        EXPECT_FALSE(page.ok);
        EXPECT_TRUE(page.text.empty());
        // ASSERT returns from the test, so back() is never called on an empty vector.
        ASSERT_FALSE(recorder->shown.empty());
        const std::string& text = recorder->shown.back().text;
        EXPECT_EQ(text.rfind("Error: ", 0), 0u) << text;
        // 18 is the length of ".  Update aborted.". The next check makes sure a message ending in
        // its own period gets no second one.
        EXPECT_EQ(text.substr(text.size() - 18), ".  Update aborted.") << text;
        EXPECT_EQ(text.find("..  Update"), std::string::npos) << text;
    }
    // Index 1 is the /cutchunk box and index 5 the refused connection, because each address adds
    // exactly one box in array order, as the final size check confirms.
    EXPECT_NE(recorder->shown[1].text.find("cut off before its last chunk"), std::string::npos);
    EXPECT_NE(recorder->shown[5].text.find("refused"), std::string::npos) << recorder->shown[5].text;
    EXPECT_EQ(recorder->shown.size(), std::size(addresses));
}

TEST_F(FetchTest, SendsTheTwoAcceptHeadersAndTakesTheBodyAsItCame)
{
    // A bare QTcpServer keeps the raw request bytes and sends a reply written by hand.
    QTcpServer raw;
    raw.listen(QHostAddress::LocalHost);
    QByteArray request;
    QObject::connect(&raw, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = raw.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, [&request, s] {
            request += s->readAll();
            // readyRead may bring the request in pieces, so the answer waits for the blank line
            // that ends the headers. The write below gives 85 bytes explicitly, 81 header bytes
            // plus 4 body bytes, because the body holds a NUL that would end a C string.
            if (!request.contains("\r\n\r\n")) return;
            // Compressed bytes that were not asked for stay compressed.
            s->write(QByteArray("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n"
                                "Connection: close\r\n\r\n\x1f\x8b\x08\x00", 85));
            s->disconnectFromHost();
        });
    });
    const WebText page = FetchWebText("http://127.0.0.1:" + std::to_string(raw.serverPort()) + "/p?limit=1&offset=0");
    EXPECT_TRUE(page.ok);
    EXPECT_EQ(page.text, "\x1f\x8b\x08");  // still compressed; the NUL goes, as from every page
    EXPECT_TRUE(request.startsWith("GET /p?limit=1&offset=0 HTTP/1.1\r\n")) << request.toStdString();
    EXPECT_TRUE(request.contains("\r\nAccept-Charset: utf-8\r\n")) << request.toStdString();
    EXPECT_TRUE(request.contains("\r\nAccept-Encoding: utf-8\r\n")) << request.toStdString();
}

TEST_F(FetchTest, AChunkedPageCutOffIsNeverTakenForAShortPage)
{
    // However the close and the last bytes meet, a chunked body without its last chunk fails.
    TestHttpServer::Page whole{200, QByteArray(3000, 'a'), false};
    whole.chunked = true;
    TestHttpServer::Page cut = whole;
    cut.cutAfter = 2000;
    server.setPage("/whole", whole);
    server.setPage("/cut", cut);
    // Thirty rounds give the close and the last bytes many chances to meet in different orders.
    // The whole page must arrive complete every time, and the cut one must fail every time.
    for (int i = 0; i < 30; ++i) {
        const WebAnswer good = HTTP1().get(address("/whole"));
        ASSERT_TRUE(good.received) << good.error;
        EXPECT_EQ(good.body.size(), 3000u);
        const WebAnswer bad = HTTP1().get(address("/cut"));
        // ASSERT stops at the first round in which the cut page counts as received, and the
        // message names that round.
        ASSERT_FALSE(bad.received) << i;
        EXPECT_EQ(bad.error, "The answer was cut off before its last chunk");
    }
}

TEST_F(FetchTest, FollowsRedirectsAndStopsAnEndlessChain)
{
    QTcpServer raw;
    raw.listen(QHostAddress::LocalHost);
    QObject::connect(&raw, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = raw.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, [s] {
            const QByteArray request = s->readAll();
            // /start redirects to /end?x=1, which answers "done". Any other path, /loop included,
            // redirects to /loop, so that chain never ends.
            const QByteArray answer =
                request.startsWith("GET /start ") ? "HTTP/1.1 302 Found\r\nLocation: /end?x=1\r\nContent-Length: 0\r\n\r\n"
                : request.startsWith("GET /end?x=1 ") ? "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone"
                                                      : "HTTP/1.1 301 Moved\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n";
            s->write(answer);
            // The server closes after each answer, so every hop of a redirect has to connect
            // again.
            s->disconnectFromHost();
        });
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(raw.serverPort());
    const WebAnswer moved = HTTP1().get(base + "/start");
    ASSERT_TRUE(moved.received) << moved.error;
    // The status and body are those of the last hop, so the Location with its query string was
    // followed as given.
    EXPECT_EQ(moved.status, 200);
    EXPECT_EQ(moved.body, "done");
    const WebAnswer loop = HTTP1().get(base + "/loop");
    EXPECT_FALSE(loop.received);
    EXPECT_EQ(loop.error, "The server redirected too many times");
}

}  // namespace
