/*
 * Runs one GET at a time for a widget that shows the answer as rich text. start() abandons any
 * earlier reply, clears the result fields and connects the new reply through checks against
 * reply_, so signals from a replaced reply are ignored. finished() sorts the outcome into too
 * large, timed out, transport failure or page, and both fail() and display() end in
 * documentComplete.
 */
#include "WebBrowser.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include "Guarded.h"
#include "HttpReply.h"

namespace {

// Shows pages as rich text but never fetches anything they refer to (images, style sheets,
// local files): the page's own answer is all that is loaded.
class PageView : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

bool IsWebAddress(const QUrl& url)
{
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https");
}

}  // namespace

WebBrowser::WebBrowser(QWidget* parent, QNetworkAccessManager* network)
    : QWidget(parent),
      network_(network ? network : new QNetworkAccessManager(this)),
      view_(new PageView(this)),
      deadline_(new QTimer(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setOpenLinks(false);
    view_->setOpenExternalLinks(false);
    connect(view_, &QTextBrowser::anchorClicked, this, guarded([this](const QUrl& link) {
        // Relative links resolve against the current page; targets that are not http or https are
        // ignored.
        const QUrl target = url_.resolved(link);
        if (IsWebAddress(target))
            navigate(target);
    }));
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, guarded([this] {
        // The reply may already be finished or deleted when the timer fires.
        if (!reply_)
            return;
        timedOut_ = true;
        reply_->abort();
    }));
}

WebBrowser::~WebBrowser()
{
    abandon();
}

void WebBrowser::navigate(const QUrl& url)
{
    start(url);
}

void WebBrowser::refresh()
{
    if (url_.isEmpty())
        return;
    start(url_);
}

void WebBrowser::abandon()
{
    // Bumping the generation drops a pending scheme error even when no reply is running.
    ++generation_;
    deadline_->stop();
    if (!reply_)
        return;
    QNetworkReply* old = reply_;
    reply_ = nullptr;
    // Disconnecting before the abort keeps its finished signal from reaching finished(), so an
    // abandoned load reports nothing.
    old->disconnect(this);
    old->abort();
    old->deleteLater();
}

void WebBrowser::start(const QUrl& url)
{
    abandon();
    url_ = url;
    failed_ = false;
    tooLarge_ = false;
    timedOut_ = false;
    status_ = 0;
    error_.clear();
    emit beforeNavigate(url);

    const quint64 generation = ++generation_;
    if (!IsWebAddress(url)) {
        // Reported from the event loop, like any other answer, never inside navigate().
        QTimer::singleShot(0, this, guarded([this, generation] {
            // Any later start() or abandon() changes generation_, and this report is then dropped.
            if (generation_ == generation)
                fail(QStringLiteral("Only http and https addresses can be shown."));
        }));
        return;
    }
    QNetworkRequest request(url);
    // A stalled transfer is cancelled with OperationCanceledError, which finished() reads as a
    // time-out.
    request.setTransferTimeout(limits_.stallTimeoutMs);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply* reply = network_->get(request);
    reply_ = reply;
    deadline_->start(limits_.totalTimeoutMs);

    auto checkSize = [this, reply](qint64 received) {
        // With the default limit of 16777216 bytes, a Content-Length of 20000000 aborts the reply
        // before the body arrives; without that header, downloadProgress makes the same check as
        // bytes come in.
        if (reply_ != reply || received <= limits_.maxBytes)
            return;
        tooLarge_ = true;
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, guarded([reply, checkSize] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            checkSize(length.toLongLong());
    }));
    connect(reply, &QNetworkReply::downloadProgress, this,
            guarded([checkSize](qint64 received, qint64) { checkSize(received); }));
    connect(reply, &QNetworkReply::finished, this, guarded([this, reply] {
        if (reply_ == reply)
            finished();
    }));
}

void WebBrowser::finished()
{
    deadline_->stop();
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    // deleteLater waits for the event loop, so the reply can still be read below; clearing reply_
    // first makes isLoading() false by the time documentComplete is emitted.
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    status_ = status.isValid() ? status.toInt() : 0;
    // Checked before the error code, because the size abort also leaves OperationCanceledError.
    if (tooLarge_) {
        fail(QStringLiteral("The page is larger than %1 bytes.").arg(limits_.maxBytes));
        return;
    }
    // Our own aborts are disconnected first, so a cancelled transfer here is the stall time-out.
    if (timedOut_ || reply->error() == QNetworkReply::OperationCanceledError) {
        fail(QStringLiteral("The server did not answer in time."));
        return;
    }
    const QString failure = TransportFailure(*reply);
    if (!failure.isEmpty()) {
        fail(failure);
        return;
    }
    QString page = QString::fromUtf8(reply->readAll());
    // An empty error body is replaced by a status line, for example "HTTP 404 Not Found", escaped
    // for the view.
    if (page.isEmpty() && status_ >= 400)
        page = QStringLiteral("HTTP %1 %2")
                   .arg(status_)
                   .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                   .toHtmlEscaped();
    display(page);
}

void WebBrowser::fail(const QString& why)
{
    failed_ = true;
    error_ = why;
    display(QStringLiteral("<html><body><h3>This page could not be loaded</h3><p>%1</p><p>%2</p>"
                        "</body></html>")
             .arg(url_.toDisplayString().toHtmlEscaped(), why.toHtmlEscaped()));
}

void WebBrowser::display(const QString& markup)
{
    // documentMarkup() returns exactly this text.
    markup_ = markup;
    view_->setHtml(markup);
    emit documentComplete(url_);
}
