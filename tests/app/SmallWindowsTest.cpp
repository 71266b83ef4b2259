/*
 * Tests the small windows: the WebBrowser class against a local TestHttpServer, the help window
 * built on it, the about box and the log viewer. Modal windows are driven through WhileModal. It
 * queues a check that runs once the window's own loop has started, then closes the window so that
 * the blocking Show call returns and the test goes on. Failures are expected as text in the
 * browser's view rather than as message boxes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include "About.h"
#include "Help.h"
#include "LogViewer.h"
#include "Misc.h"
#include "RecordingUi.h"
#include "TempDir.h"
#include "TestHttpServer.h"
#include "WebBrowser.h"

namespace {

constexpr int LoadWaitMs = 20000;  // a generous bound for a local answer, not a measurement

// Runs `check` once the modal window's loop is running, then closes the window.
void WhileModal(QDialog& window, std::function<void()> check)
{
    // The window is the timer's context, so the callback is dropped if the window is destroyed
    // first. check is copied because the caller's function object is a temporary, while the window
    // must outlive the Show call that follows.
    QTimer::singleShot(0, &window, [&window, check] {
        check();
        window.close();
    });
}

// Binds a free local port and releases it at once, giving an address where nothing listens unless
// another program takes the port in between.
QUrl ClosedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/nothing.html").arg(port));
}

// ---------------------------------------------------------------- browser class

struct LoadCase {
    const char* what;
    TestHttpServer::Page page;
    WebBrowser::Limits limits;
    bool failed;
    // The expected HTTP status. It is 0 in the stalled case, where no answer arrives, and it is
    // checked only for loads that succeed.
    int status;
    const char* shownText;  // part of what the view shows
};

// The stall limit defaults to 30000 ms, far longer than any case except the stalled one needs.
WebBrowser::Limits Limits(qint64 maxBytes, int stallMs = 30000)
{
    WebBrowser::Limits limits;
    limits.maxBytes = maxBytes;
    limits.stallTimeoutMs = stallMs;
    return limits;
}

TEST(WebBrowser, ShowsTheAnswerOrTheFailure)
{
    const QByteArray page = QStringLiteral("<html><body><p>Flechten der Kärntner Alpen</p></body></html>").toUtf8();
    // Each case matches one outcome. A 5000-byte body over a 1000-byte cap fails. A server that
    // never answers fails after the 300 ms stall limit. An empty 500 answer is shown as its status
    // text.
    const LoadCase cases[] = {
        {"a page", {200, page, false}, Limits(1 << 20), false, 200, "Flechten der Kärntner Alpen"},
        {"an HTTP error status is still an answer", {404, "<p>Missing page</p>", false}, Limits(1 << 20),
         false, 404, "Missing page"},
        {"an empty error answer shows its status", {500, "", false}, Limits(1 << 20), false, 500, "HTTP 500"},
        {"an answer over the size cap fails", {200, QByteArray(5000, 'a'), false}, Limits(1000), true, 200,
         "could not be loaded"},
        {"a server that never answers fails", {200, "", true}, Limits(1000, 300), true, 0,
         "could not be loaded"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestHttpServer server;
        server.setPage("/page.html", c.page);
        WebBrowser browser;
        browser.setLimits(c.limits);
        QSignalSpy complete(&browser, &WebBrowser::documentComplete);
        browser.navigate(server.url("/page.html"));
        // wait returns false if no documentComplete arrives within the bound, and the assertion
        // then stops this case.
        ASSERT_TRUE(complete.wait(LoadWaitMs));
        EXPECT_EQ(complete.count(), 1);
        EXPECT_EQ(complete.at(0).at(0).toUrl(), server.url("/page.html"));
        EXPECT_EQ(browser.loadFailed(), c.failed) << browser.errorText().toStdString();
        if (!c.failed) {
            EXPECT_EQ(browser.httpStatus(), c.status);
            // An empty body is not compared, because the view shows a status line for it instead.
            if (!c.page.body.isEmpty()) {
                EXPECT_EQ(browser.documentMarkup(), QString::fromUtf8(c.page.body));
            }
        }
        EXPECT_TRUE(browser.view()->toPlainText().contains(QString::fromUtf8(c.shownText)))
            << browser.view()->toPlainText().toStdString();
        EXPECT_FALSE(browser.isLoading());
    }
}

TEST(WebBrowser, UnreachableServerAndNonWebAddressesShowTheFailure)
{
    WebBrowser browser;
    QSignalSpy complete(&browser, &WebBrowser::documentComplete);
    for (const QUrl& url : {ClosedPort(), QUrl("file:///etc/hostname")}) {
        SCOPED_TRACE(url.toString().toStdString());
        complete.clear();
        browser.navigate(url);
        // Even an immediate failure must be reported later from the event loop, never during
        // navigate itself.
        EXPECT_EQ(complete.count(), 0) << "reported inside navigate()";
        ASSERT_TRUE(complete.wait(LoadWaitMs));
        EXPECT_TRUE(browser.loadFailed());
        EXPECT_FALSE(browser.errorText().isEmpty());
        const QString shown = browser.view()->toPlainText();
        EXPECT_TRUE(shown.contains("could not be loaded")) << shown.toStdString();
        EXPECT_TRUE(shown.contains(url.toDisplayString())) << shown.toStdString();
    }
}

TEST(WebBrowser, RefreshReloadsAndANewNavigationReplacesTheOneUnderWay)
{
    TestHttpServer server;
    server.setPage("/slow.html", {200, "", true});
    server.setPage("/a.html", {200, "<p>first</p>", false});
    WebBrowser browser;
    QSignalSpy before(&browser, &WebBrowser::beforeNavigate);
    QSignalSpy complete(&browser, &WebBrowser::documentComplete);

    // Without a current page, refresh starts nothing and raises no beforeNavigate.
    browser.refresh();  // no page yet: nothing to reload
    EXPECT_EQ(before.count(), 0);

    browser.navigate(server.url("/slow.html"));
    browser.navigate(server.url("/a.html"));
    ASSERT_TRUE(complete.wait(LoadWaitMs));
    // The short wait gives a stray completion of the abandoned slow load time to arrive, so the
    // count of 1 means it never came.
    QTest::qWait(50);
    ASSERT_EQ(complete.count(), 1);
    EXPECT_EQ(complete.at(0).at(0).toUrl(), server.url("/a.html"));
    EXPECT_EQ(browser.documentMarkup(), "<p>first</p>");

    server.setPage("/a.html", {200, "<p>second</p>", false});
    browser.refresh();
    ASSERT_TRUE(complete.wait(LoadWaitMs));
    EXPECT_EQ(browser.documentMarkup(), "<p>second</p>");
    // There are three navigations: slow.html, a.html, and the refresh of a.html.
    EXPECT_EQ(before.count(), 3);
    EXPECT_EQ(before.at(2).at(0).toUrl(), server.url("/a.html"));
}

// ---------------------------------------------------------------- help window

QStringList Paths(const QSignalSpy& spy)
{
    // Collects the URL path of the first argument of each recorded signal.
    QStringList paths;
    for (const QList<QVariant>& call : spy)
        paths << call.at(0).toUrl().path();
    return paths;
}

TEST(HelpWindow, LoadsTheMainPageAndTheContentsPage)
{
    TestHttpServer server;
    server.setPage("/help/QuenwickHelp.html", {200, "<h1>Quenwick help</h1>", false});
    server.setPage("/help/HelpIndex.html", {200, "<h1>Help contents</h1>", false});
    THelpForm form;
    form.SetPages(HelpPages::InFolder(server.url("/help/")));
    QSignalSpy before(form.CppWebBrowser1, &WebBrowser::beforeNavigate);
    WebBrowser& browser = *form.CppWebBrowser1;
    const QString main = "/help/QuenwickHelp.html";
    const QString index = "/help/HelpIndex.html";

    WhileModal(form, [&] {
        EXPECT_TRUE(form.isModal() || QApplication::activeModalWidget() == &form);
        // Nothing held at first: refresh, navigate, refresh gives two loads of the main page.
        EXPECT_EQ(Paths(before), QStringList({main, main}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !browser.isLoading(); }, LoadWaitMs));
        EXPECT_TRUE(browser.view()->toPlainText().contains("Quenwick help"));

        form.Button2->click();  // Contents
        EXPECT_EQ(Paths(before), QStringList({main, main, main, index, index}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !browser.isLoading(); }, LoadWaitMs));
        EXPECT_TRUE(browser.view()->toPlainText().contains("Help contents"));
        EXPECT_TRUE(form.isVisible());
    });
    // This blocks until the WhileModal callback closes the form.
    ShowHelpWindow(form);
    EXPECT_FALSE(form.isVisible());

    // Help > Help again brings back the main page.
    WhileModal(form, [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !browser.isLoading(); }, LoadWaitMs));
        EXPECT_TRUE(browser.view()->toPlainText().contains("Quenwick help"));
    });
    ShowHelpWindow(form);
    // Showing the help window again requested the main page last.
    EXPECT_EQ(server.requests().last(), main);
}

TEST(HelpWindow, WithoutNetworkShowsTheFailureInItsView)
{
    THelpForm form;
    // Resolving "/help/" against the closed port's URL keeps the host and port and replaces the
    // path.
    form.SetPages(HelpPages::InFolder(ClosedPort().resolved(QUrl("/help/"))));
    WhileModal(form, [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form.CppWebBrowser1->isLoading(); }, LoadWaitMs));
        EXPECT_TRUE(form.CppWebBrowser1->loadFailed());
        // The failure text names the page that could not be loaded.
        EXPECT_TRUE(form.CppWebBrowser1->view()->toPlainText().contains("QuenwickHelp.html"));
    });
    ShowHelpWindow(form);
}

TEST(HelpWindow, OnlinePagesShareOneFolder)
{
    const HelpPages online = HelpPages::Online();
    EXPECT_EQ(online.main.fileName(), "QuenwickHelp.html");
    EXPECT_EQ(online.index.fileName(), "HelpIndex.html");
    EXPECT_EQ(online.main.adjusted(QUrl::RemoveFilename), online.index.adjusted(QUrl::RemoveFilename));
    EXPECT_EQ(online.main.scheme(), "http");
}

// ---------------------------------------------------------------- about box

TEST(AboutBox, ShowsTheVersionCentredOnThePanelWithoutBlocking)
{
    TAboutBox box;
    // The box is shown without a modal loop, so the call returns with the box open and no modal
    // widget active.
    ShowAboutBox(box);
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(box.ProductName->text(), "Quenwick");
    EXPECT_EQ(box.VersionLabel->text(), "Version 0.10.3.5");
    const int width = box.VersionLabel->width();
    EXPECT_GT(width, box.VersionLabel->fontMetrics().horizontalAdvance("Version 0.10") );
    // The label is centred with integer division. For example, a panel 300 wide and a label 121
    // wide give 150 - 60 = 90.
    EXPECT_EQ(box.VersionLabel->x(), box.Panel1->width() / 2 - width / 2);

    // On the screen's centre.
    const QPoint centre = box.screen()->availableGeometry().center();
    // Allows 2 pixels of rounding between the frame centre and the screen centre.
    EXPECT_LE((box.frameGeometry().center() - centre).manhattanLength(), 2);

    // Chosen again while open: still the one box, label set again.
    box.VersionLabel->setText("stale");
    // Showing the box again reuses the same box and resets the label.
    ShowAboutBox(box);
    EXPECT_EQ(box.VersionLabel->text(), "Version 0.10.3.5");
    box.OKButton->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

// ---------------------------------------------------------------- log viewer

bool ScrolledToEnd(const QPlainTextEdit& memo)
{
    const QScrollBar* bar = memo.verticalScrollBar();
    // maximum() > 0 is required so that text too short to scroll does not count as scrolled to the
    // end.
    return bar->maximum() > 0 && bar->value() == bar->maximum();
}

TEST(LogViewer, OpensAtTheEndOfALongLogAndReadsItAnewEachTime)
{
    ScopedRecordingUi ui;
    TempProgramFolder folder;
    std::string log;
    // 5000 lines, each ending in "\r\n", are enough to need scrolling.
    for (int i = 1; i <= 5000; ++i)
        log += "10:00:00: line " + std::to_string(i) + "\r\n";
    WriteFileBytes(LogFilePath(), log);

    TLogViewerForm viewer;
    WhileModal(viewer, [&] {
        const QString text = viewer.Memo1->toPlainText();
        EXPECT_EQ(viewer.Memo1->document()->blockCount(), 5001);  // the last line end opens an empty line
        EXPECT_TRUE(text.startsWith("10:00:00: line 1\n"));
        EXPECT_TRUE(text.endsWith("line 5000\n"));
        EXPECT_FALSE(text.contains('\r'));
        EXPECT_TRUE(ScrolledToEnd(*viewer.Memo1));
        // Overwriting the memo shows, on the next showing, that the viewer reads the file again
        // instead of keeping its old contents.
        viewer.Memo1->setPlainText("typed by the operator");
    });
    ShowLogViewer(viewer);

    WriteFileBytes(LogFilePath(), log + "10:00:01: line 5001\r\n");
    WhileModal(viewer, [&] {
        const QString text = viewer.Memo1->toPlainText();
        EXPECT_TRUE(text.endsWith("line 5001\n"));
        EXPECT_FALSE(text.contains("typed by the operator"));
        EXPECT_TRUE(ScrolledToEnd(*viewer.Memo1));
    });
    ShowLogViewer(viewer);
    // The viewer leaves the file unchanged; nothing typed in it is written back.
    EXPECT_EQ(ReadFileBytes(LogFilePath()), log + "10:00:01: line 5001\r\n");
}

TEST(LogViewer, MissingLogShowsTheReadFailureThenAnEmptyViewer)
{
    ScopedRecordingUi ui;
    TempProgramFolder folder;
    // The expected failure message is registered before the viewer is built or shown, so it is in
    // place whenever the read is attempted.
    ui->expectMessage("Unable to open file: " + LogFilePath());
    TLogViewerForm viewer;
    WhileModal(viewer, [&] { EXPECT_TRUE(viewer.Memo1->toPlainText().isEmpty()); });
    ShowLogViewer(viewer);
}

}  // namespace
