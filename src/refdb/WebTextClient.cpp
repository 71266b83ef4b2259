/*
 * Implements WebTextClient::get. Each request runs on its own socket in a local event loop, which
 * ends when the response parser finishes, the server closes, a socket error occurs or a timer
 * fires. get validates the address, runs one exchange, and follows redirects by resolving Location
 * against the current address, with a cap on hops and no move from https to http.
 */
#include "WebText.h"

#include <QEventLoop>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <memory>
#include "Globals.h"
#include "Guarded.h"
#include "HttpResponseParser.h"

namespace {

constexpr int MaxRedirects = 10;

QByteArray RequestFor(const QUrl& url)
{
    // Keeps only the path and query; an address with neither gets "/".
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty()) target = "/";
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':')) host = '[' + host + ']';
    const int defaultPort = url.scheme() == "https" ? 443 : 80;
    if (url.port(defaultPort) != defaultPort) host += ':' + QByteArray::number(url.port());
    return "GET " + target + " HTTP/1.1\r\nHost: " + host +
           "\r\nAccept-Charset: utf-8\r\nAccept-Encoding: utf-8\r\nUser-Agent: Quenwick/" +
           QByteArray::fromStdString(ProgramVersion) + "\r\nConnection: close\r\n\r\n";
}

// One request on one connection. Ends with the parser done, or with why it failed.
struct Exchange {
    HttpResponseParser answer;
    std::string error;
};

Exchange RunExchange(const QUrl& url, const WebTextLimits& limits)
{
    Exchange exchange;
    const bool secure = url.scheme() == "https";
    if (secure && !QSslSocket::supportsSsl()) {
        exchange.error = "Secure connections are not available on this computer";
        return exchange;
    }
    std::unique_ptr<QTcpSocket> socket = secure ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
    QEventLoop loop;
    QTimer stall;
    QTimer deadline;
    stall.setSingleShot(true);
    deadline.setSingleShot(true);
    // Keeps the first reason only, so a later timer or error cannot replace it.
    auto end = [&](std::string why) {
        if (exchange.error.empty()) exchange.error = std::move(why);
        loop.quit();
    };
    auto take = [&] {
        const QByteArray bytes = socket->readAll();
        if (!exchange.answer.feed(std::string_view(bytes.constData(), bytes.size())))
            return end(exchange.answer.error());
        const std::int64_t declared = exchange.answer.contentLength();
        // A declared length is checked before its body arrives, so an answer declaring more than
        // maxBytes ends at once; without one, the body received so far is measured.
        const std::uint64_t size = declared > 0 ? declared : exchange.answer.body().size();
        if (size > static_cast<std::uint64_t>(limits.maxBytes))
            return end("The answer is larger than " + std::to_string(limits.maxBytes) + " bytes");
        if (exchange.answer.done()) return loop.quit();
        // The stall timer restarts only when bytes arrived.
        if (!bytes.isEmpty()) stall.start(limits.stallTimeoutMs);
    };
    auto closed = [&] {
        take();
        if (exchange.answer.done() || !exchange.error.empty()) return loop.quit();
        // The server closed before the parser finished. The parser is asked to end the answer at
        // the close, and when it cannot, its error ends the exchange.
        if (!exchange.answer.finishAtClose()) return end(exchange.answer.error());
        loop.quit();
    };
    const QByteArray request = RequestFor(url);
    // The request goes out on connected for plain sockets and on encrypted for TLS, after the
    // handshake.
    auto send = [&] { socket->write(request); };
    if (secure)
        QObject::connect(static_cast<QSslSocket*>(socket.get()), &QSslSocket::encrypted, &loop, guarded(send));
    else
        QObject::connect(socket.get(), &QTcpSocket::connected, &loop, guarded(send));
    QObject::connect(socket.get(), &QTcpSocket::readyRead, &loop, guarded(take));
    QObject::connect(socket.get(), &QTcpSocket::disconnected, &loop, guarded(closed));
    QObject::connect(socket.get(), &QTcpSocket::errorOccurred, &loop,
                     guarded([&](QAbstractSocket::SocketError error) {
                         // The server closing after its answer, as Connection: close invites, is
                         // handled as a normal close.
                         if (error == QAbstractSocket::RemoteHostClosedError) return closed();
                         end(socket->errorString().toStdString());
                     }));
    QObject::connect(&stall, &QTimer::timeout, &loop, guarded([&] { end("The server did not answer in time"); }));
    QObject::connect(&deadline, &QTimer::timeout, &loop, guarded([&] { end("The server did not answer in time"); }));

    stall.start(limits.stallTimeoutMs);
    deadline.start(limits.totalTimeoutMs);
    const quint16 port = static_cast<quint16>(url.port(secure ? 443 : 80));
    if (secure)
        static_cast<QSslSocket*>(socket.get())->connectToHostEncrypted(url.host(), port);
    else
        socket->connectToHost(url.host(), port);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Disconnecting every signal first keeps abort from running the handlers, which refer to
    // locals of this function.
    socket->disconnect();
    socket->abort();
    return exchange;
}

}  // namespace

WebAnswer WebTextClient::get(const std::string& address)
{
    WebAnswer answer;
    QUrl url(QString::fromStdString(address));
    for (int redirects = 0;; ++redirects) {
        if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) {
            answer.error = "The address " + url.toString().toStdString() + " cannot be used";
            return answer;
        }
        Exchange exchange = RunExchange(url, limits_);
        if (!exchange.error.empty()) {
            answer.error = exchange.error;
            return answer;
        }
        const int status = exchange.answer.status();
        const std::string location = exchange.answer.header("Location");
        // A redirect status without a Location is returned as an ordinary answer.
        const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (!redirect || location.empty()) {
            answer.received = true;
            answer.status = status;
            answer.contentType = exchange.answer.header("Content-Type");
            answer.contentEncoding = exchange.answer.header("Content-Encoding");
            answer.body = exchange.answer.body();
            return answer;
        }
        // The first request has redirects 0, so up to MaxRedirects redirects are followed and the
        // next one fails.
        if (redirects == MaxRedirects) {
            answer.error = "The server redirected too many times";
            return answer;
        }
        // A relative location resolves against the current address, and the new address is checked
        // again at the top of the loop.
        const QUrl next = url.resolved(QUrl::fromEncoded(QByteArray::fromStdString(location)));
        if (url.scheme() == "https" && next.scheme() == "http") {
            answer.error = "The server redirected to an address that is not secure";
            return answer;
        }
        url = next;
    }
}
