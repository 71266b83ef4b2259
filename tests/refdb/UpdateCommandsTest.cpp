// The update commands: their questions, Update All's order and its one closing message.
#include <algorithm>
#include <gtest/gtest.h>
#include <zlib.h>
#include <QLabel>
#include "Globals.h"
#include "ReferenceUpdates.h"
#include "RefdbTestSupport.h"
#include "Wait.h"

namespace {

using Texts = std::vector<std::string>;

class UpdateCommandsTest : public testing::Test, public UpdateFixture {
protected:
    void SetUp() override
    {
        // Each of the three name tables starts with the single row "Old".
        for (const char* table : {"VascSciName", "LichSciName", "BryoSciName"}) fill(table, {"Old"});
        server.setHandler([](const QString& path) {
            // For "/lichen/portal/api/v2/taxonomy?…", section('/', 1, 1) gives "lichen". That
            // folder text becomes the name prefix and the exsiccata title and abbreviation.
            const std::string folder = path.section('/', 1, 1).toStdString();
            // Any exsiccata request gets one series with identifier 1. Any other path gets one
            // name, such as "lichen 0 Auth0", whatever its limit or offset.
            if (path.contains("/exsiccata?"))
                return TestHttpServer::Page{200, ExsiccataPage({{"1", folder, folder}}), false};
            return TestHttpServer::Page{200, NamePage(folder, 0, 1), false};
        });
    }
    // The exsiccata rows, readable, and every byte of them with the identifiers' storage class.
    Texts exsiccatae() { return column("LichExsiccati", "Abbrev || '|' || Title || '|' || Tid || '|' || typeof(Tid)"); }
    std::string exsiccataBytes()
    {
        std::string all;
        // hex() shows each column's exact bytes, such as trailing blanks and UTF-8, and
        // typeof(Tid) tells an integer identifier apart from one stored as text.
        for (const std::string& row : column("LichExsiccati", "hex(Abbrev) || ',' || hex(Title) || ',' || hex(Tid) || typeof(Tid)"))
            all += row + ";";
        return all;
    }
    QStringList folders() const
    {
        QStringList out;
        // Each request is reduced to its portal folder, with " exs" added for exsiccata requests,
        // as in "lichen exs".
        for (const QString& path : server.requests()) out << path.section('/', 1, 1) + (path.contains("exsiccata") ? " exs" : "");
        return out;
    }
};

TEST_F(UpdateCommandsTest, CancelAtAnyQuestionChangesNothing)
{
    const struct {
        NameTable which;
        const char* question;
    } commands[] = {
        {NameTable::Vascular, "This could take a few minutes"},
        {NameTable::Lichen, "This could take a minute or two..."},
        {NameTable::Bryophyte, "This could take a minute or two"},
    };
    // A marker text, so the test can tell the lower line was not changed by any cancelled command.
    WaitForm->LowerLabel->setText("before");
    for (const auto& c : commands) {
        // The question is answered with Cancel, and the command must then return false.
        recorder->expectOkCancel(c.question, false);
        EXPECT_FALSE(RunNameUpdate(db, c.which, portals()));
    }
    recorder->expectOkCancel("This will take several minutes", false);
    // Update All's own question is cancelled too, and the checks below show it fetched nothing.
    RunUpdateAll(db, portals());

    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(WaitForm->LowerLabel->text(), "before");
    EXPECT_FALSE(WaitForm->isVisible());
    EXPECT_FALSE(UpdatingAll);
    for (const char* table : {"VascSciName", "LichSciName", "BryoSciName"}) EXPECT_EQ(column(table, "Name"), Texts{"Old"});
}

TEST_F(UpdateCommandsTest, ANameCommandAsksThenUpdatesWithItsOwnLines)
{
    // Bryophyte's question is answered with OK, followed by a single "Update complete".
    recorder->expectOkCancel("This could take a minute or two", true).expectMessage("Update complete");
    EXPECT_TRUE(RunNameUpdate(db, NameTable::Bryophyte, portals()));
    // The lower line of the wait window names the table being updated.
    EXPECT_EQ(WaitForm->LowerLabel->text(), "Bryophyte Scientific Names");
    EXPECT_EQ(column("BryoSciName", "Name"), Texts{"bryophyte 0 Auth0"});
    // The bryophyte request carries limit=50000, while the lichen requests in these tests carry
    // limit=10000.
    EXPECT_EQ(server.requests(), QStringList{"/bryophyte/portal/api/v2/taxonomy?limit=50000&offset=0"});
}

TEST_F(UpdateCommandsTest, UpdateAllRunsTheFiveInOrderUnderOneQuestionAndOneMessage)
{
    recorder->expectOkCancel("This will take several minutes", true).expectMessage("Update complete.");
    // The step counter is set to a nonzero value so the test can check that the run resets it to
    // 0.
    UpdateAllStep = 7;
    RunUpdateAll(db, portals());
    // The run goes through the three name tables, then the lichen and bryophyte exsiccatae, making
    // five requests, each answered by SetUp's one-item page.
    EXPECT_EQ(folders(), (QStringList{"vascular", "lichen", "bryophyte", "lichen exs", "bryophyte exs"}));
    EXPECT_EQ(column("VascSciName", "Name"), Texts{"vascular 0 Auth0"});
    EXPECT_EQ(column("LichExsiccati", "Abbrev"), Texts{"lichen"});
    EXPECT_EQ(column("BryoExsiccati", "Abbrev"), Texts{"bryophyte"});
    // Both the flag and the step counter are back to their idle values once the run ends.
    EXPECT_FALSE(UpdatingAll);
    EXPECT_EQ(UpdateAllStep, 0);
    EXPECT_FALSE(WaitForm->isVisible());
}

TEST_F(UpdateCommandsTest, UpdateAllGoesOnPastAFailureAndNamesIt)
{
    // setPage fixes the answer for these exact paths: the lichen names get status 500 and the
    // bryophyte exsiccatae get an empty body.
    server.setPage("/lichen/portal/api/v2/taxonomy?limit=10000&offset=0", {500, "down", false});
    server.setPage("/bryophyte/portal/api/v2/exsiccata?limit=1000&offset=0", {200, "", false});
    // Each failure gives its own messages, and the run closes with one message that names both
    // failed parts in place of "Update complete.".
    recorder->expectOkCancel("This will take several minutes", true)
        .expectMessage("Error. the portal answered with an error status (HTTP status 500, text/html; charset=utf-8, offset 0). "
                       "Restoring backup.")
        .expectMessage("Database restored from backup.")
        .expectMessage("The portal sent an empty answer for BryoExsiccati. The table was not changed.")
        .expectMessage("Update finished, but these were not updated: Lichen Scientific Names, Bryophyte Exsiccatae.");
    RunUpdateAll(db, portals());
    EXPECT_EQ(column("LichSciName", "Name"), Texts{"Old"});
    // The bryophyte names are updated after the lichen failure, which shows the run went on.
    EXPECT_EQ(column("BryoSciName", "Name"), Texts{"bryophyte 0 Auth0"});
    EXPECT_EQ(column("LichExsiccati", "Abbrev"), Texts{"lichen"});
    EXPECT_FALSE(UpdatingAll);

    // After the run a single command asks its question again.
    recorder->expectOkCancel("This could take a minute or two...", false);
    // Because UpdatingAll was cleared, the lichen command asks its own question again.
    EXPECT_FALSE(RunNameUpdate(db, NameTable::Lichen, portals()));
}

// The bytes of a gzip member holding the data, as a server that compresses unasked sends them.
QByteArray Gzipped(const QByteArray& data)
{
    // The stream starts zeroed so zlib uses its default allocators. A windowBits of 15 + 16 asks
    // deflateInit2 for a gzip wrapper instead of a zlib one.
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives an upper bound on the output, so a single deflate call with Z_FINISH can
    // finish the whole member.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // The buffer is cut down to the bytes actually written.
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// The lichen names 0 .. count-1 as NamePage writes them.
Texts Lichens(int count)
{
    Texts names;
    // These match NamePage("lichen", 0, count): the name, a blank, then the author.
    for (int i = 0; i < count; ++i) names.push_back("lichen " + std::to_string(i) + " Auth" + std::to_string(i));
    return names;
}

TEST_F(UpdateCommandsTest, BrokenAndOddPortalAnswersEndInTheRightRowsAndMessages)
{
    using Page = TestHttpServer::Page;
    // This header makes the answer's type application/json; pages without it are reported as
    // "text/html; charset=utf-8".
    const QByteArray json = "Content-Type: application/json\r\n";
    // The lichen portal's 25000 names, 10000 a page; `change` edits one page's text before it is sent.
    const auto names = [json](int total, std::function<void(int offset, Page&)> change = {}) {
        return [=](int offset) {
            Page page{200, NamePage("lichen", offset, std::max(0, std::min(10000, total - offset))), false};
            page.headers = json;
            if (change) change(offset, page);
            return page;
        };
    };
    // Applies change only to the page sent at offset which.
    const auto atOffset = [](int which, std::function<void(Page&)> change) {
        return [=](int offset, Page& page) {
            if (offset == which) change(page);
        };
    };
    // The answer has no length and is closed half-way, so only the missing closing of the list
    // shows that it broke off.
    const auto cut = [](Page& page) {
        page.closeDelimited = true;
        page.cutAfter = page.body.size() / 2;
    };
    // Record 1234 loses its name and is left out, so 24999 rows are expected.
    Texts withoutName = Lichens(25000);
    withoutName.erase(withoutName.begin() + 1234);
    Texts withoutAuthor = Lichens(25000);
    // A record without an author is stored as the name followed by a blank.
    withoutAuthor[10777] = "lichen 10777 ";
    const Texts old{"Old"};
    const std::string restored = "Database restored from backup.";

    const struct {
        const char* what;
        std::function<Page(int offset)> names;  // the taxonomy pages; unset: the exsiccata answer below
        Page exsiccatae;
        Texts rows;
        Texts messages;
    } cases[] = {
        {"(a) a full page with one record lacking its name",
         names(25000, atOffset(0, [](Page& p) { p.body.replace("\"lichen 1234\"", "\"\""); })), {}, withoutName,
         {"The portal sent 1 record without a scientific name; it was left out of LichSciName.", "Update complete"}},
        {"(b) a record without an author",
         names(25000, atOffset(10000, [](Page& p) { p.body.replace("\"author\":\"Auth10777\",", ""); })), {},
         withoutAuthor, {"Update complete"}},
        {"(c) keys in the other order",
         names(25000, atOffset(0, [](Page& p) {
                   // Record 5's keys are reordered, and all 25000 names are still expected, in
                   // order.
                   p.body.replace("\"author\":\"Auth5\",\"rankid\":220,\"scientificName\":\"lichen 5\"",
                                  "\"scientificName\":\"lichen 5\",\"rankid\":220,\"author\":\"Auth5\"");
               })),
         {}, Lichens(25000), {"Update complete"}},
        {"(d) a close-delimited answer cut in page 1", names(25000, atOffset(0, cut)), {}, old,
         {"Error. the portal's answer broke off before its list of names closed (HTTP status 200, application/json, "
          "offset 0). Restoring backup.",
          restored}},
        {"(d) a close-delimited answer cut in page 2", names(25000, atOffset(10000, cut)), {}, old,
         {"Error. the portal's answer broke off before its list of names closed (HTTP status 200, application/json, "
          "offset 10000). Restoring backup.",
          restored}},
        {"(e) an HTML page with status 200 as page 2",
         names(25000, atOffset(10000, [](Page& p) {
                   // The whole second page is replaced by an HTML body with status 200 and default
                   // headers.
                   p = {200, "<html><body>Down for maintenance</body></html>", false};
               })),
         {}, old,
         {"Error. the portal's answer held no names (HTTP status 200, text/html; charset=utf-8, offset 10000). "
          "Restoring backup.",
          restored}},
        {"(f) status 500",
         names(25000, atOffset(0, [](Page& p) { p = {500, "<h1>Internal Server Error</h1>", false}; })), {}, old,
         {"Error. the portal answered with an error status (HTTP status 500, text/html; charset=utf-8, offset 0). Restoring "
          "backup.",
          restored}},
        {"(g) a gzip body", names(25000, atOffset(0, [](Page& p) {
                                 // The body is gzip-compressed and labelled so. The expected
                                 // outcome is "held no names", meaning the compressed body is not
                                 // read as names.
                                 p.body = Gzipped(p.body);
                                 p.headers += "Content-Encoding: gzip\r\n";
                             })),
         {}, old,
         {"Error. the portal's answer held no names (HTTP status 200, application/json, coded as gzip, offset 0). "
          "Restoring backup.",
          restored}},
        {"(h) an exact multiple of the page size", names(20000), {}, Lichens(20000), {"Update complete"}},
        {"a negative exsiccata identifier", {},
         {200, ExsiccataPage({{"1", "T1", "a1"}, {"-5", "T5", "a5"}, {"3", "T3", "a3"}}), false}, {"a1", "a3"},
         {"These exsiccatae were left out of LichExsiccati: their identifiers are negative, too large or not plain whole numbers: -5",
          "Update complete."}},
    };
    // Each case resets both tables to known rows, because a successful case replaces them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM LichSciName");
        exec("DELETE FROM LichExsiccati");
        fill("LichSciName", old);
        exec("INSERT INTO LichExsiccati (Abbrev, Title, Tid) VALUES ('Old', 'T', 1)");
        recorder->shown.clear();
        // Name cases answer only taxonomy requests and get the lichen question answered with OK.
        // The exsiccata case answers every request with its one page.
        if (c.names) {
            server.setHandler([&c](const QString& path) {
                const QString prefix = "/lichen/portal/api/v2/taxonomy?limit=10000&offset=";
                return path.startsWith(prefix) ? c.names(path.mid(prefix.size()).toInt()) : Page{404, "", false};
            });
            recorder->expectOkCancel("This could take a minute or two...", true);
        } else {
            server.setHandler([&c](const QString&) { return c.exsiccatae; });
        }
        for (const std::string& m : c.messages) recorder->expectMessage(m);
        if (c.names)
            RunNameUpdate(db, NameTable::Lichen, portals());
        else
            RunExsiccataUpdate(db, ExsiccataTable::Lichen, portals());
        EXPECT_EQ(c.names ? column("LichSciName", "Name") : column("LichExsiccati", "Abbrev"), c.rows);
        Texts shown;
        // Only message boxes are collected, so the OK/Cancel question is not among the compared
        // texts.
        for (const auto& box : recorder->shown)
            if (box.kind == RecordingUi::Kind::Message) shown.push_back(box.text);
        EXPECT_EQ(shown, c.messages);
    }
}

TEST_F(UpdateCommandsTest, AnExsiccataAnswerCountsOnlyWholeAndNoIdentifierOrNameIsMisread)
{
    using Page = TestHttpServer::Page;
    const QByteArray json = "Content-Type: application/json\r\n";
    // A cutAfter of -1 means the whole body with a length. Any other value closes the connection
    // after that many bytes.
    const auto page = [json](int status, QByteArray body, qsizetype cutAfter = -1) {
        Page p{status, std::move(body), false};
        p.headers = json;
        p.closeDelimited = cutAfter >= 0;  // no length: the close ends it, as after HTTP/1.0
        p.cutAfter = cutAfter;
        return p;
    };
    std::vector<std::vector<std::string>> series;
    Texts stored;
    for (int i = 1; i <= 500; ++i) {
        const std::string n = std::to_string(i);
        series.push_back({n, "Series " + n + " \\u00e9", "Ab" + n});
        stored.push_back("Ab" + n + "|Series " + n + " \xC3\xA9|" + n + "|integer");
    }
    const QByteArray list = ExsiccataPage(series);
    // Series 7 to 9 the pattern cannot read; 10 has a blank before its identifier.
    QByteArray unreadable = list;
    // Series 7 gets an empty title, series 8 a null title, series 9 no identifier, and series 10 a
    // blank after its colon.
    unreadable.replace(R"("title":"Series 7 \u00e9")", R"("title":"")")
        .replace(R"("title":"Series 8 \u00e9")", R"("title":null)")
        .replace(R"({"ometid":9,)", "{")
        .replace(R"("ometid":10,)", R"("ometid": 10,)");
    Texts readable = stored;
    // Entries 6 to 9, which are series 7 to 10, are removed from the expected rows.
    readable.erase(readable.begin() + 6, readable.begin() + 10);
    QByteArray withNul = NameRecord("Nul", "Auth");
    // The explicit length 13 keeps the NUL byte inside the quoted name: 4 bytes before it, the
    // NUL, and 8 bytes after.
    withNul.replace("\"Nul\"", QByteArray("\"Nul\0in name\"", 13));
    const QByteArray names = "[" + NameRecord("   ", "A7") + "," + withNul + "," +
                             NameRecord(R"(Esc\u0000ape)", "B") + "," + NameRecord("Poa", "L.") + "]";
    const std::string cancelled = ".  Update cancelled, restoring backup.";
    const std::string restored = "Database restored from backup.";
    // Empty rows mean the exsiccata table must be compared byte for byte with its state before the
    // update.
    const Texts old;  // the rows from before, byte for byte

    const struct {
        const char* what;
        Page exsiccatae;
        QByteArray names;  // the taxonomy answer; empty: the exsiccata command runs
        Texts rows;
        Texts messages;
    } cases[] = {
        {"(a) the whole list", page(200, list), {}, stored, {"Update complete."}},
        {"(b) close-delimited and cut half-way", page(200, list, list.size() / 2), {}, old,
         {"Error:  the portal's answer broke off before its list of exsiccatae closed (HTTP status 200, "
          "application/json)" + cancelled,
          restored}},
        {"(c) cut inside a value", page(200, list, list.indexOf("\"Ab251\"") + 4), {}, old,
         {"Error:  the portal's answer broke off before its list of exsiccatae closed (HTTP status 200, "
          "application/json)" + cancelled,
          restored}},
        {"(d) status 500 with the whole list", page(500, list), {}, old,
         {"Error:  the portal answered with an error status (HTTP status 500, application/json)" + cancelled, restored}},
        {"(e) an HTML page with status 200", Page{200, "<html><body><pre>" + list + "</pre></body></html>", false}, {}, old,
         {"Error:  the portal's answer held no exsiccatae (HTTP status 200, text/html; charset=utf-8)" + cancelled,
          restored}},
        {"identifiers", page(200, ExsiccataPage({{"12", "T12", "a12"}, {"1.5", "T", "a"}, {"1e3", "T", "a"},
                                                   {"\"7\"", "T", "a"}, {"-", "T", "a"}, {"-5", "T", "a"}})),
         {}, {"a12|T12|12|integer"},
         {"These exsiccatae were left out of LichExsiccati: their identifiers are negative, too large or not plain "
          "whole numbers: 1.5, 1e3, \"7\", -, -5",
          "Update complete."}},
        // Each series left out is told of once: by its identifier, or counted.
        {"(f) series that cannot be read", page(200, unreadable), {}, readable,
         {"These exsiccatae were left out of LichExsiccati: their identifiers are negative, too large or not plain "
          "whole numbers:  10",
          "The portal sent 3 exsiccata series that could not be read; they were left out of LichExsiccati.",
          "Update complete."}},
        {"(g) one series without an identifier", page(200, R"([{"title":"T","abbreviation":"a"},)" + list.mid(1)), {},
         stored,
         {"The portal sent 1 exsiccata series that could not be read; it was left out of LichExsiccati.",
          "Update complete."}},
        {"(h) the whole list followed by other text", page(200, list + "GARBAGE"), {}, old,
         {"Error:  the portal's answer held more text after its list of exsiccatae closed (HTTP status 200, "
          "application/json)" + cancelled,
          restored}},
        {"(i) no series readable", page(200, ExsiccataPage({{" 1", "T", "a"}, {" 2", "T", "a"}, {"3", "", "a"}})), {},
         old,
         {"These exsiccatae were left out of LichExsiccati: their identifiers are negative, too large or not plain "
          "whole numbers:  1,  2",
          "Error:  none of the 3 series in the portal's list of exsiccatae could be read (HTTP status 200, "
          "application/json)" + cancelled,
          restored}},
        {"(j) the one series unreadable", page(200, R"([{"ometid":1,"title":null,"abbreviation":"a"}])"), {}, old,
         {"Error:  the one series in the portal's list of exsiccatae could not be read (HTTP status 200, "
          "application/json)" + cancelled,
          restored}},
        {"(k) an empty list", page(200, R"({"count":0,"results":[]})"), {}, old,
         {"Error:  the portal's answer held no exsiccatae (HTTP status 200, application/json)" + cancelled, restored}},
        // Only an escape of the download's list becomes a character: \u0000 stays as written.
        {"a name of blanks, a NUL in a name", {}, names, {"Nulin name Auth", "Esc\\u0000ape B", "Poa L."},
         {"The portal sent 1 record without a scientific name; it was left out of LichSciName.", "Update complete"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM LichSciName");
        exec("DELETE FROM LichExsiccati");
        fill("LichSciName", {"Old"});
        // A trailing blank and the UTF-8 byte pair in "títle" let the byte comparison catch any
        // rewrite of the old rows.
        exec("INSERT INTO LichExsiccati (Abbrev, Title, Tid) VALUES ('Old ', 'Old t\xC3\xADtle', 1), ('O2', 'T2', 2)");
        const std::string before = exsiccataBytes();
        recorder->shown.clear();
        server.setHandler([&c](const QString& path) {
            // Exsiccata paths get the case's page, and every other path gets the names body with
            // default headers.
            return path.contains("/exsiccata?") ? c.exsiccatae : TestHttpServer::Page{200, c.names, false};
        });
        // Only the name command asks a question here; the exsiccata command runs without one.
        if (!c.names.isEmpty()) recorder->expectOkCancel("This could take a minute or two...", true);
        for (const std::string& m : c.messages) recorder->expectMessage(m);
        if (!c.names.isEmpty())
            RunNameUpdate(db, NameTable::Lichen, portals());
        else
            RunExsiccataUpdate(db, ExsiccataTable::Lichen, portals());
        // For name cases the name column is compared; otherwise the exsiccata rows are compared,
        // either readable or byte for byte.
        if (!c.names.isEmpty())
            EXPECT_EQ(column("LichSciName", "Name"), c.rows);
        else if (c.rows.empty())
            EXPECT_EQ(exsiccataBytes(), before);
        else
            EXPECT_EQ(exsiccatae(), c.rows);
        Texts shown;
        for (const auto& box : recorder->shown)
            if (box.kind == RecordingUi::Kind::Message) shown.push_back(box.text);
        EXPECT_EQ(shown, c.messages);
    }
}

TEST_F(UpdateCommandsTest, AnErrorThatEscapesEndsUpdateAllWithoutItsMessage)
{
    // The trigger refuses any DELETE from LichSciName, so the lichen step throws before it sends a
    // request.
    exec("CREATE TRIGGER keep BEFORE DELETE ON LichSciName BEGIN SELECT RAISE(ABORT, 'kept'); END");
    recorder->expectOkCancel("This will take several minutes", true);
    // The SqlError leaves RunUpdateAll without the closing message, yet UpdatingAll is still
    // reset.
    EXPECT_THROW(RunUpdateAll(db, portals()), SqlError);
    EXPECT_FALSE(UpdatingAll);
    // Only the vascular step ran before the error, and the lichen names are unchanged.
    EXPECT_EQ(folders(), QStringList{"vascular"});
    EXPECT_EQ(column("LichSciName", "Name"), Texts{"Old"});
}

}  // namespace
