// A vascular name update end to end against a local portal, and its parts against the transfer.
//
//   refdb_update [names]      (default 426000, served 50000 a page as the portal does)
//
// The portal runs in its own thread on 127.0.0.1 with its pages made beforehand, so its cost
// is not ours. Prints the transfer alone, the parse (escapes and name records) and the inserts,
// each with its ratio to the transfer, then the whole update (download, parse, insert) timed once.
// Last, the exsiccata extraction (its check that the list closes included) on a real-shaped
// answer and on hostile pages that make the plain pattern backtrack, against the plain pattern
// on the smallest of them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <unistd.h>
#include "Database.h"
#include "EmptyDatabase.h"
#include "Globals.h"
#include "NameRecords.h"
#include "PerlPattern.h"
#include "ReferenceTables.h"
#include "ReferenceUpdates.h"
#include "Ui.h"
#include "Wait.h"
#include "WebText.h"

namespace {

// Prints every box; answers OK.
class PrintingUi : public Ui {
public:
    void showMessage(const std::string& text) override { std::printf("message: %s\n", text.c_str()); }
    bool askOkCancel(const std::string&) override { return true; }
    bool askYesNo(const std::string&, const std::string&) override { return true; }
    void showError(const std::string& text) override { std::printf("error: %s\n", text.c_str()); }
    void processEvents() override { QCoreApplication::processEvents(); }
    void sleepMs(int) override {}
    void terminate(int code) override { std::_Exit(code); }
};

// Records shaped like the portal's taxonomy answer, with escapes and an author on most names.
QByteArray Page(int first, int count)
{
    QByteArray page = "{\"count\":" + QByteArray::number(count) + ",\"results\":[";
    for (int i = first; i < first + count; ++i) {
        if (i > first) page += ',';
        const QByteArray n = QByteArray::number(i);
        page += "{\"id\":" + n + ",\"kingdomName\":\"Plantae\",\"rankid\":220,\"sciname\":\"Carex s" + n +
                "\",\"unitind1\":null,\"unitname1\":\"Carex\",\"unitind2\":null,\"unitname2\":\"s" + n +
                "\",\"unitind3\":null,\"unitname3\":null,\"author\":\"" + (i % 7 ? "M\\u00fcll. Arg." : "") +
                "\",\"phyloSortSequence\":null,\"status\":null,\"source\":\"x\",\"notes\":null,\"hybrid\":null," +
                "\"securityStatus\":0,\"modifiedUid\":1,\"modifiedTimestamp\":\"2020-01-01 00:00:00\"," +
                "\"initialTimestamp\":\"2019-01-01 00:00:00\",\"scientificName\":\"Carex s" + n + "\"}";
    }
    return page + "]}";
}

// Serves the pages by offset from its own thread.
class Portal : public QObject {
public:
    Portal(int names, int pageSize)
    {
        for (int offset = 0; offset <= names; offset += pageSize)
            pages_[offset] = Page(offset, std::min(pageSize, names - offset));
    }
    quint16 start()
    {
        server_ = new QTcpServer(this);  // made in the portal's thread, so it serves from there
        server_->listen(QHostAddress::LocalHost);
        connect(server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_->nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        return server_->serverPort();
    }

private:
    void serve(QTcpSocket* s)
    {
        QByteArray& request = requests_[s];
        request += s->readAll();
        if (!request.contains("\r\n\r\n")) return;
        const int at = request.indexOf("offset=");
        const int offset = at < 0 ? -1 : request.mid(at + 7, request.indexOf(' ', at) - at - 7).toInt();
        requests_.remove(s);
        const QByteArray body = pages_.count(offset) ? pages_[offset] : QByteArray("{\"count\":0,\"results\":[]}");
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
        s->write(body);
        s->disconnectFromHost();
    }

    QTcpServer* server_ = nullptr;
    std::map<int, QByteArray> pages_;
    QMap<QTcpSocket*, QByteArray> requests_;
};

// An exsiccata answer of `count` series as the portal writes it.
std::string ExsiccataAnswer(int count)
{
    std::string page = "[";
    for (int i = 1; i <= count; ++i)
        page += std::string(i > 1 ? "," : "") + "{\"ometid\":" + std::to_string(i) +
                ",\"title\":\"Lichenes exsiccati series " + std::to_string(i) +
                " distributed by the herbarium of the university\",\"abbreviation\":\"Lich. Exs. " +
                std::to_string(i) + "\",\"editor\":\"A. Editor, B. Editor\",\"exsrange\":\"1-" +
                std::to_string(i * 25) + "\",\"startdate\":\"1901\",\"enddate\":\"1950\",\"source\":\"x\"," +
                "\"notes\":\"" + std::string(2800, 'n') + "\",\"lasteditedby\":\"someone\"}";
    return page + "]";
}

// The page that sends the plain pattern's overlapping runs into backtracking.
std::string HostileExsiccataPage(std::size_t bytes)
{
    const std::string head = "ometid\":1,:\"";
    return head + std::string(bytes - head.size(), 'a');
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PrintingUi printing;
    setUi(&printing);
    const int names = argc > 1 ? std::atoi(argv[1]) : 426000;
    const int pageSize = static_cast<int>(NamePageSize(names));

    QThread portalThread;
    auto* portal = new Portal(names, pageSize);
    portal->moveToThread(&portalThread);
    portalThread.start();
    quint16 port = 0;
    QMetaObject::invokeMethod(portal, [&] { port = portal->start(); }, Qt::BlockingQueuedConnection);
    const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/vascular/api/v2/taxonomy";

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("refdb-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ProgramFolder = folder.string() + "/";
    std::string error;
    CreateEmptyDatabase(ProgramFolder + "Quenwick.db", error);
    TSQLConnection db;
    db.Open(ProgramFolder + "Quenwick.db");
    TWaitForm wait;

    // The transfer alone: every page as raw bytes.
    std::vector<std::string> bodies;
    auto t = std::chrono::steady_clock::now();
    for (int offset = 0;; offset += pageSize) {
        WebAnswer a = HTTP1().get(address + "?limit=" + std::to_string(pageSize) + "&offset=" + std::to_string(offset));
        if (!a.received) return 1;
        bodies.push_back(std::move(a.body));
        if (offset + pageSize > names) break;  // the short page ends the list, as in the update
    }
    const double transfer = Seconds(t);
    std::size_t bytes = 0;
    for (const auto& b : bodies) bytes += b.size();
    const std::size_t pageCount = bodies.size();

    // The parse: escapes and commas, then the records.
    t = std::chrono::steady_clock::now();
    std::vector<UTF8String> texts;
    for (std::string& b : bodies) texts.push_back(DecodeWebText(std::move(b)));
    const double decode = Seconds(t);
    t = std::chrono::steady_clock::now();
    std::vector<std::vector<std::string>> pages;
    std::size_t found = 0;
    for (const UTF8String& text : texts) {
        pages.push_back(ReadNameRecords(text).names);
        found += pages.back().size();
    }
    const double parse = decode + Seconds(t);

    // The inserts, in one transaction as the update makes them.
    t = std::chrono::steady_clock::now();
    {
        SqlTransaction all(db);
        db.ExecuteDirect("DELETE FROM VascSciName");
        for (auto& names : pages) {
            SqlValues values;
            for (auto& n : names) values.emplace_back(std::move(n));
            if (!values.empty()) InsertRows(db, "INSERT INTO VascSciName (Name) VALUES ", 1, std::move(values));
        }
        all.Commit();
    }
    const double insert = Seconds(t);

    UpdatingAll = true;  // no completion box in the timing
    t = std::chrono::steady_clock::now();
    const bool ok = UpdateSciNameTable(db, address, "VascSciName", names);
    const double whole = Seconds(t);

    std::printf("names %zu in %zu pages, %.1f MB\n", found, pageCount, bytes / 1e6);
    std::printf("transfer  %.3f s\n", transfer);
    std::printf("parse     %.3f s   parse/transfer  %.2f   (escapes and commas %.3f s)\n", parse, parse / transfer,
                decode);
    std::printf("insert    %.3f s   insert/transfer %.2f\n", insert, insert / transfer);
    std::printf("whole     %.3f s   whole/transfer  %.2f   (%s)\n", whole, whole / transfer, ok ? "stored" : "FAILED");

    // As the update sees it, after the download's replacements. A run takes under a millisecond,
    // so the best of fifty is shown, and the first.
    const std::string real = DecodeWebText(ExsiccataAnswer(1000));
    std::size_t series = 0;
    double first = 0;
    double best = 0;
    for (int run = 0; run < 50; ++run) {
        t = std::chrono::steady_clock::now();
        series = ExtractExsiccatae(real).records.size();
        const double took = Seconds(t);
        if (run == 0) first = best = took;
        best = std::min(best, took);
    }
    std::printf("exsiccatae  %zu series, %.1f MB: %.2f ms (first run %.2f ms)\n", series, real.size() / 1e6,
                best * 1e3, first * 1e3);
    double guardedSmall = 0;
    for (std::size_t bytes : {std::size_t(16) << 10, std::size_t(160) << 10, std::size_t(1) << 20}) {
        const std::string hostile = HostileExsiccataPage(bytes);
        t = std::chrono::steady_clock::now();
        const std::size_t none = ExtractExsiccatae(hostile).records.size();
        const double guarded = Seconds(t);
        if (bytes == (std::size_t(16) << 10)) guardedSmall = guarded;
        std::printf("hostile exsiccata page %7zu bytes: %.3f ms (%zu series)\n", bytes, guarded * 1e3, none);
    }
    {
        const std::string hostile = HostileExsiccataPage(std::size_t(16) << 10);
        const PerlPattern plain(R"(ometid":([0-9]+)[^:]+:"([^"]+)[^:]+:"([^"]+))");
        PerlPattern::Match m;
        t = std::chrono::steady_clock::now();
        plain.find(hostile, 0, m);
        const double plainTime = Seconds(t);
        std::printf("plain pattern on the 16 KiB hostile page: %.1f ms, %.0f x ours\n", plainTime * 1e3,
                    plainTime / std::max(guardedSmall, 1e-9));
    }

    QMetaObject::invokeMethod(portal, [portal] { delete portal; }, Qt::BlockingQueuedConnection);
    portalThread.quit();
    portalThread.wait();
    db.Close();
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
