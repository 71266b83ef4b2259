#pragma once
// Reads one HTTP/1.1 answer as its bytes arrive and tells whether the protocol shows it whole:
// a body with a Content-Length must have all its bytes, a chunked body must reach its last
// (empty) chunk, and only a body with neither ends where the connection closes. No I/O here.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class HttpResponseParser {
public:
    // Takes the next bytes. False once the answer cannot be read (see error()); bytes after
    // the end of the answer are ignored.
    bool feed(std::string_view bytes);
    // The connection closed: true when the answer was whole at that moment.
    bool finishAtClose();

    bool done() const { return state_ == State::Done; }
    bool failed() const { return state_ == State::Failed; }
    const std::string& error() const { return error_; }
    bool headersRead() const { return state_ > State::Headers; }

    int status() const { return status_; }
    // The first header of that name (ASCII case ignored), trimmed; empty when absent.
    std::string header(std::string_view name) const;
    // The declared body length, -1 when the body is chunked or ends at the close.
    std::int64_t contentLength() const { return framing_ == Framing::Length ? remaining0_ : -1; }
    const std::string& body() const { return body_; }

private:
    enum class State { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done, Failed };
    enum class Framing { None, Length, Chunked, Close };

    bool fail(std::string why);
    // Cuts one line (without its CR LF or lone LF) off the front of rest; false: not whole yet.
    bool takeLine(std::string_view& rest, std::string& line);
    bool readStatusLine(const std::string& line);
    bool readHeaderLine(const std::string& line);
    bool startBody();
    bool readChunkSize(const std::string& line);

    State state_ = State::StatusLine;
    Framing framing_ = Framing::None;
    std::string pending_;  // bytes of an unfinished line
    std::string error_;
    int status_ = 0;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::size_t headerBytes_ = 0;
    std::int64_t remaining0_ = 0;  // declared length
    std::int64_t remaining_ = 0;   // bytes still owed by the length or the current chunk
    std::string body_;
};
