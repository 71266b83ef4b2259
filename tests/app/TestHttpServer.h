#pragma once
// A tiny HTTP server on 127.0.0.1 for tests: answers GETs from a table of pages (or a handler)
// and records the paths asked for. A page marked "stall" is never answered; one with cutAfter
// set closes the connection after that many bytes of its body (or, stalled, keeps it open).
// A close-delimited page has no length: the close ends it, where a cut then goes unnoticed.
#include <functional>
#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class TestHttpServer : public QObject {
public:
    struct Page {
        int status = 200;
        QByteArray body;
        bool stall = false;
        qsizetype cutAfter = -1;  // >= 0: close after this many body bytes
        bool chunked = false;     // send the body as one chunk (and, when cut, no last chunk)
        bool closeDelimited = false;
        QByteArray headers = {};  // further header lines, each ending in CR LF
    };
    // Answers every path (with its query) that the table does not hold.
    using Handler = std::function<Page(const QString& path)>;

    TestHttpServer()
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    void setPage(const QString& path, Page page) { pages_[path] = std::move(page); }
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    const QStringList& requests() const { return requests_; }

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffers_.remove(socket);
        const QString path = requestLine.size() > 1 ? QString::fromUtf8(requestLine[1]) : QString();
        requests_ << path;
        Page page{404, "<html><body>Not here</body></html>", false};
        if (pages_.contains(path))
            page = pages_.value(path);
        else if (handler_)
            page = handler_(path);
        if (page.stall && page.cutAfter < 0)
            return;
        const QByteArray body = page.cutAfter >= 0 ? page.body.left(page.cutAfter) : page.body;
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(page.status) + " Status\r\n" +
                            (page.headers.contains("Content-Type:") ? "" : "Content-Type: text/html; charset=utf-8\r\n") +
                            page.headers;
        if (page.closeDelimited) {
            answer += "Connection: close\r\n\r\n" + body;
        } else if (page.chunked) {
            answer += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                      QByteArray::number(page.body.size(), 16) + "\r\n" + body;
            if (page.cutAfter < 0)
                answer += "\r\n0\r\n\r\n";
        } else {
            answer += "Content-Length: " + QByteArray::number(page.body.size()) + "\r\n" +
                      "Connection: close\r\n\r\n" + body;
        }
        socket->write(answer);
        if (!page.stall)  // a stalled page with cutAfter sends its start and then nothing more
            socket->disconnectFromHost();
    }

    QTcpServer server_;
    QMap<QString, Page> pages_;
    Handler handler_;
    QMap<QTcpSocket*, QByteArray> buffers_;
    QStringList requests_;
};
