#pragma once
// A small embedded browser: loads one address with an HTTP GET and shows the answer in a
// QTextBrowser. No browser engine: no scripts, no images, nothing fetched but the page itself.
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class QNetworkAccessManager;
class QTextBrowser;
class QTimer;

class WebBrowser : public QWidget {
    Q_OBJECT
public:
    struct Limits {
        int stallTimeoutMs = 30000;     // no byte for this long ends the transfer
        int totalTimeoutMs = 120000;    // the whole transfer
        qint64 maxBytes = 16LL << 20;   // a longer answer is a failure
    };

    // Without a network object the browser makes its own.
    explicit WebBrowser(QWidget* parent = nullptr, QNetworkAccessManager* network = nullptr);
    ~WebBrowser() override;

    // Starts loading an address; a load under way is abandoned. Returns at once:
    // documentComplete follows when the page (or the failure page) is shown.
    void navigate(const QUrl& url);
    // Loads the current address again; does nothing while the browser holds no page.
    void refresh();

    // The markup of the page shown: the answer's text (UTF-8), also for an HTTP error status;
    // after a transport failure the failure page that is shown in its place.
    QString documentMarkup() const { return markup_; }
    QUrl currentUrl() const { return url_; }
    bool isLoading() const { return reply_ != nullptr; }
    bool loadFailed() const { return failed_; }
    QString errorText() const { return error_; }
    int httpStatus() const { return status_; }  // 0 when no HTTP answer came

    QTextBrowser* view() const { return view_; }
    void setLimits(const Limits& limits) { limits_ = limits; }

signals:
    void beforeNavigate(const QUrl& url);   // every load that starts, also a refresh
    void documentComplete(const QUrl& url); // the page or the failure page is shown

private:
    void start(const QUrl& url);
    void abandon();
    void fail(const QString& why);
    void finished();
    void display(const QString& markup);

    QNetworkAccessManager* network_;
    QTextBrowser* view_;
    QTimer* deadline_;
    QPointer<QNetworkReply> reply_;
    Limits limits_;
    QUrl url_;
    QString markup_;
    QString error_;
    bool failed_ = false;
    bool tooLarge_ = false;
    bool timedOut_ = false;
    int status_ = 0;
    quint64 generation_ = 0;  // a pending report of an older load is dropped
};
