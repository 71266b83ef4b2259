/*
 * Builds the shared set-up for the reference-update tests and the JSON bodies the local portal
 * server sends. The constructor points the program folder at the fixture's folder, opens the
 * database file there, creates the wait window and sets short transfer limits on HTTP1(). The
 * destructor destroys that window and then clears the WaitForm global. NamePage, NameRecord and
 * ExsiccataPage join their text by plain concatenation with no escaping, so tests can put raw
 * escapes, quotes or bytes into the JSON. column and fill read and write tables through the
 * fixture's connection.
 */
#include "RefdbTestSupport.h"

#include <gtest/gtest.h>
#include "Globals.h"
#include "Wait.h"

UpdateFixture::UpdateFixture()
{
    // The global folder is set before the database file inside it is opened.
    ProgramFolder = program.folder();
    db.Open(program.file("Quenwick.db"));
    wait = std::make_unique<TWaitForm>();
    // Every transfer in these tests uses ShortLimits, so a stalled page fails within seconds
    // rather than minutes.
    HTTP1().setLimits(ShortLimits());
}

UpdateFixture::~UpdateFixture()
{
    // The window is destroyed first and the global pointer is cleared after it, so nothing that
    // runs later reaches the destroyed window through WaitForm.
    wait.reset();
    WaitForm = nullptr;
}

PortalAddresses UpdateFixture::portals() const
{
    // This is the server's root address; each portal is a folder below it, given in the order
    // vascular, lichen, bryophyte.
    const std::string base = server.url("").toString().toStdString();
    return {base + "/vascular", base + "/lichen", base + "/bryophyte"};
}

std::vector<std::string> UpdateFixture::column(const std::string& table, const std::string& name)
{
    TSQLQuery q(db);
    // The table and column texts are pasted into the SQL, so name may be an expression such as
    // hex(Abbrev) || ','.
    q.setSQL(QString::fromStdString("SELECT " + name + " FROM " + table + " ORDER BY rowid"));
    q.Open();
    std::vector<std::string> values;
    // The field is looked up by the same text that was selected; for an expression without AS,
    // SQLite names the result column by its text.
    for (; !q.Eof(); q.Next()) values.push_back(q.FieldByName(QString::fromStdString(name)).AsString().toStdString());
    return values;
}

void UpdateFixture::fill(const std::string& table, const std::vector<std::string>& names)
{
    // Each name is bound as a parameter, with one INSERT per name, and only the Name column is
    // set.
    for (const std::string& n : names)
        db.ExecuteDirect(QString::fromStdString("INSERT INTO " + table + " (Name) VALUES (?)"), {n});
}

QByteArray NameRecord(const std::string& name, const std::string& author)
{
    // The fields go in unescaped, and every record has id 1 and rankid 220.
    return QByteArray::fromStdString("{\"id\":1,\"author\":\"" + author + "\",\"rankid\":220,\"scientificName\":\"" +
                                     name + "\",\"unitname1\":\"x\"}");
}

QByteArray NamePage(const std::string& prefix, int first, int count)
{
    // count is the number of records on this page, not a total. For example, NamePage("Lichen",
    // 10000, 3) gives count 3 and the records "Lichen 10000"/"Auth10000" through "Lichen
    // 10002"/"Auth10002".
    QByteArray page = "{\"count\":" + QByteArray::number(count) + ",\"results\":[";
    for (int i = 0; i < count; ++i) {
        if (i) page += ',';
        page += NameRecord(prefix + " " + std::to_string(first + i), "Auth" + std::to_string(first + i));
    }
    return page + "]}";
}

QByteArray ExsiccataPage(const std::vector<std::vector<std::string>>& records)
{
    QByteArray page = "[";
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i) page += ',';
        // The identifier is pasted without quotes, so it can be any token, such as -5, 1.5 or "7"
        // with its quotes. Each inner vector needs at least three entries.
        page += QByteArray::fromStdString("{\"ometid\":" + records[i][0] + ",\"title\":\"" + records[i][1] +
                                          "\",\"abbreviation\":\"" + records[i][2] + "\",\"editor\":\"E\"}");
    }
    return page + "]";
}

WebTextLimits ShortLimits()
{
    WebTextLimits limits;
    // The limits are a stall time-out of 1.5 s and a total time-out of 3 s. maxBytes is 8 << 20 =
    // 8,388,608 bytes.
    limits.stallTimeoutMs = 1500;
    limits.totalTimeoutMs = 3000;
    limits.maxBytes = 8 << 20;
    return limits;
}
