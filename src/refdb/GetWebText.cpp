#include "WebText.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include "Guarded.h"
#include "HttpReply.h"
#include "Ui.h"

WebTextClient::WebTextClient() = default;
WebTextClient::~WebTextClient() = default;

WebAnswer WebTextClient::get(const std::string& address)
{
    if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
    WebAnswer answer;
    const QUrl url(QString::fromStdString(address));
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) {
        answer.error = "The address " + address + " cannot be used";
        return answer;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept-Charset", "utf-8");
    request.setRawHeader("Accept-Encoding", "utf-8");
    request.setTransferTimeout(limits_.stallTimeoutMs);

    QNetworkReply* reply = network_->get(request);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    bool tooLarge = false;
    const qint64 maxBytes = limits_.maxBytes;
    auto checkSize = [reply, maxBytes, &tooLarge](qint64 bytes) {
        if (bytes <= maxBytes || tooLarge) return;
        tooLarge = true;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::finished, &loop, guarded([&loop] { loop.quit(); }));
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, guarded([reply, checkSize] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) checkSize(length.toLongLong());
    }));
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop,
                     guarded([checkSize](qint64 received, qint64) { checkSize(received); }));
    QObject::connect(&deadline, &QTimer::timeout, &loop, guarded([reply, &timedOut] {
        timedOut = true;
        reply->abort();
    }));
    deadline.start(limits_.totalTimeoutMs);
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    std::unique_ptr<QNetworkReply> owned(reply);
    reply->disconnect();

    if (tooLarge) {
        answer.error = "The answer is larger than " + std::to_string(maxBytes) + " bytes";
    } else if (timedOut || reply->error() == QNetworkReply::OperationCanceledError) {
        // Our aborts are the only cancels, so a cancel without the deadline is the stall time-out.
        answer.error = "The server did not answer in time";
    } else if (const QString failure = TransportFailure(*reply); !failure.isEmpty()) {
        answer.error = failure.toStdString();
    } else {
        answer.received = true;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll().toStdString();
    }
    return answer;
}

WebTextClient& HTTP1()
{
    static WebTextClient client;
    return client;
}

WebText FetchWebText(const std::string& address)
{
    WebAnswer answer = HTTP1().get(address);
    if (!answer.received) {
        // A closing full stop of the reason is not doubled before ".  Update aborted.".
        std::string why = answer.error;
        if (!why.empty() && why.back() == '.') why.pop_back();
        ui().showMessage("Error: " + why + ".  Update aborted.");
        return {};
    }
    return {true, answer.status, DecodeWebText(std::move(answer.body))};
}

UTF8String GetWebText(const std::string& address)
{
    return FetchWebText(address).text;
}
