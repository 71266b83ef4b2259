#pragma once
// Shared set-up of the update tests: a program folder with an empty database, the wait window,
// a recording Ui, a local portal server and short transfer limits.
#include <memory>
#include <string>
#include <vector>
#include "AppTestSupport.h"
#include "Database.h"
#include "PortalAddresses.h"
#include "RecordingUi.h"
#include "TestHttpServer.h"
#include "WebText.h"

class TWaitForm;

class UpdateFixture {
public:
    UpdateFixture();
    ~UpdateFixture();

    // The three portals as folders of the local server: /vascular, /lichen, /bryophyte.
    PortalAddresses portals() const;
    std::string address(const QString& path) const { return server.url(path).toString().toStdString(); }

    void exec(const std::string& sql) { db.ExecuteDirect(QString::fromStdString(sql)); }
    // One column of every row, in table order.
    std::vector<std::string> column(const std::string& table, const std::string& name);
    void fill(const std::string& table, const std::vector<std::string>& names);

    // The application comes first: the server's sockets need its event dispatcher.
    struct Application {
        Application() { TestApplication(); }
    } application;
    ProgramFolderFixture program;
    ScopedRecordingUi recorder;
    TSQLConnection db;
    TestHttpServer server;
    std::unique_ptr<TWaitForm> wait;
};

// A taxonomy page in the portal's compact layout, names "<prefix> <n>" with authors "Auth<n>".
QByteArray NamePage(const std::string& prefix, int first, int count);
// One record of the taxonomy layout.
QByteArray NameRecord(const std::string& name, const std::string& author);
// An exsiccata answer with the given records (identifier text, title, abbreviation).
QByteArray ExsiccataPage(const std::vector<std::vector<std::string>>& records);

// Transfer limits low enough for time-out tests.
WebTextLimits ShortLimits();
