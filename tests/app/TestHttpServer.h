#pragma once
// A tiny HTTP server on 127.0.0.1 for tests: answers GETs from a table of pages and records
// the paths asked for. A page marked "stall" is never answered.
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
    };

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
        const Page page = pages_.value(path, Page{404, "<html><body>Not here</body></html>", false});
        if (page.stall)
            return;
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(page.status) + " Status\r\n" +
                            "Content-Type: text/html; charset=utf-8\r\n" +
                            "Content-Length: " + QByteArray::number(page.body.size()) + "\r\n" +
                            "Connection: close\r\n\r\n" + page.body;
        socket->write(answer);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QMap<QString, Page> pages_;
    QMap<QTcpSocket*, QByteArray> buffers_;
    QStringList requests_;
};
