#include "HttpReply.h"

#include <QNetworkReply>
#include <QNetworkRequest>

QString TransportFailure(const QNetworkReply& reply)
{
    // Qt's content (201-299) and server (401-499) error codes stand for error statuses.
    const QNetworkReply::NetworkError error = reply.error();
    const int code = static_cast<int>(error);
    const bool answered = error == QNetworkReply::NoError || (code >= 201 && code <= 299) ||
                          (code >= 401 && code <= 499);
    if (!answered) return reply.errorString();
    // A connection closed before the declared length must not pass for a short page. The length
    // counts the bytes sent, so it is compared only for a body that Qt did not unpack.
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    const QByteArray coding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    const bool sentAsIs = coding.isEmpty() || coding == "identity";
    if (sentAsIs && length.isValid() && reply.bytesAvailable() < length.toLongLong())
        return QStringLiteral("The answer was cut off after %1 of %2 bytes.")
            .arg(reply.bytesAvailable())
            .arg(length.toLongLong());
    return {};
}
