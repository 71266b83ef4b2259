#pragma once
// Portal pages fetched with a synchronous HTTP GET and turned into the text the updates search.
#include <QtGlobal>
#include <string>
#include "TextTypes.h"

// Bounds of one transfer. The defaults leave room for a page of 50000 portal records.
struct WebTextLimits {
    int stallTimeoutMs = 60000;        // no byte for this long ends the transfer
    int totalTimeoutMs = 600000;       // the whole transfer
    qint64 maxBytes = 256LL << 20;     // a longer answer is a failure
};

// What one GET brought back. An answer with an error status is still an answer.
struct WebAnswer {
    bool received = false;        // false: the transfer failed (see error)
    int status = 0;               // the HTTP status of an answer
    std::string error;            // why the transfer failed
    std::string contentType;      // the answer's Content-Type header
    std::string contentEncoding;  // and its Content-Encoding, which we never ask for
    std::string body;             // the answer's bytes as they came
};

// The program's HTTP client for the portal updates: one synchronous GET at a time, over
// HTTP/1.1 on a socket of its own, so that an answer cut off in the middle of its chunks or
// short of its length is always a failed transfer, never a short page.
class WebTextClient {
public:
    // Waits for the whole answer in a local event loop that takes no user input, so no
    // command can start meanwhile. Sends "Accept-Charset: utf-8" and "Accept-Encoding: utf-8"
    // (which asks for no compression, so the body is taken as it arrives). Follows redirects,
    // never from https to http.
    WebAnswer get(const std::string& address);

    const WebTextLimits& limits() const { return limits_; }
    void setLimits(const WebTextLimits& limits) { limits_ = limits; }

private:
    WebTextLimits limits_;
};

// The one client the updates use.
WebTextClient& HTTP1();

// The page's text: a leading byte-order mark and every NUL dropped (the system code page is
// UTF-8), fifty JSON escapes turned into characters and every comma directly before a double
// quote removed.
UTF8String DecodeWebText(std::string body);

// A page and how it came: ok is false after a failed transfer, which has been reported.
struct WebText {
    bool ok = false;
    int status = 0;
    UTF8String text;
    std::string contentType;
    std::string contentEncoding;
    bool successStatus() const { return ok && status >= 200 && status <= 299; }
    // What came, for a message: "HTTP status 500, text/html", with the coding and "empty" when so.
    std::string describe() const;
};

// GETs the address; a failed transfer shows "Error: " + why + ".  Update aborted." and gives
// an empty text. An empty body gives an empty text without a message.
WebText FetchWebText(const std::string& address);
UTF8String GetWebText(const std::string& address);
