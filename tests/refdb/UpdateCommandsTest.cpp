// The update commands: their questions, Update All's order and its one closing message.
#include <gtest/gtest.h>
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
        for (const char* table : {"VascSciName", "LichSciName", "BryoSciName"}) fill(table, {"Old"});
        server.setHandler([](const QString& path) {
            const std::string folder = path.section('/', 1, 1).toStdString();
            if (path.contains("/exsiccata?"))
                return TestHttpServer::Page{200, ExsiccataPage({{"1", folder, folder}}), false};
            return TestHttpServer::Page{200, NamePage(folder, 0, 1), false};
        });
    }
    QStringList folders() const
    {
        QStringList out;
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
    WaitForm->LowerLabel->setText("before");
    for (const auto& c : commands) {
        recorder->expectOkCancel(c.question, false);
        EXPECT_FALSE(RunNameUpdate(db, c.which, portals()));
    }
    recorder->expectOkCancel("This will take several minutes", false);
    RunUpdateAll(db, portals());

    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(WaitForm->LowerLabel->text(), "before");
    EXPECT_FALSE(WaitForm->isVisible());
    EXPECT_FALSE(UpdatingAll);
    for (const char* table : {"VascSciName", "LichSciName", "BryoSciName"}) EXPECT_EQ(column(table, "Name"), Texts{"Old"});
}

TEST_F(UpdateCommandsTest, ANameCommandAsksThenUpdatesWithItsOwnLines)
{
    recorder->expectOkCancel("This could take a minute or two", true).expectMessage("Update complete");
    EXPECT_TRUE(RunNameUpdate(db, NameTable::Bryophyte, portals()));
    EXPECT_EQ(WaitForm->LowerLabel->text(), "Bryophyte Scientific Names");
    EXPECT_EQ(column("BryoSciName", "Name"), Texts{"bryophyte 0 Auth0"});
    EXPECT_EQ(server.requests(), QStringList{"/bryophyte/portal/api/v2/taxonomy?limit=50000&offset=0"});
}

TEST_F(UpdateCommandsTest, UpdateAllRunsTheFiveInOrderUnderOneQuestionAndOneMessage)
{
    recorder->expectOkCancel("This will take several minutes", true).expectMessage("Update complete.");
    UpdateAllStep = 7;
    RunUpdateAll(db, portals());
    EXPECT_EQ(folders(), (QStringList{"vascular", "lichen", "bryophyte", "lichen exs", "bryophyte exs"}));
    EXPECT_EQ(column("VascSciName", "Name"), Texts{"vascular 0 Auth0"});
    EXPECT_EQ(column("LichExsiccati", "Abbrev"), Texts{"lichen"});
    EXPECT_EQ(column("BryoExsiccati", "Abbrev"), Texts{"bryophyte"});
    EXPECT_FALSE(UpdatingAll);
    EXPECT_EQ(UpdateAllStep, 0);
    EXPECT_FALSE(WaitForm->isVisible());
}

TEST_F(UpdateCommandsTest, UpdateAllGoesOnPastAFailureAndNamesIt)
{
    server.setPage("/lichen/portal/api/v2/taxonomy?limit=10000&offset=0", {500, "down", false});
    server.setPage("/bryophyte/portal/api/v2/exsiccata?limit=1000&offset=0", {200, "", false});
    recorder->expectOkCancel("This will take several minutes", true)
        .expectMessage()  // the lichen names' error
        .expectMessage("Database restored from backup.")
        .expectMessage("The portal sent an empty answer for BryoExsiccati. The table was not changed.")
        .expectMessage("Update finished, but these were not updated: Lichen Scientific Names, Bryophyte Exsiccatae.");
    RunUpdateAll(db, portals());
    EXPECT_EQ(column("LichSciName", "Name"), Texts{"Old"});
    EXPECT_EQ(column("BryoSciName", "Name"), Texts{"bryophyte 0 Auth0"});
    EXPECT_EQ(column("LichExsiccati", "Abbrev"), Texts{"lichen"});
    EXPECT_FALSE(UpdatingAll);

    // After the run a single command asks its question again.
    recorder->expectOkCancel("This could take a minute or two...", false);
    EXPECT_FALSE(RunNameUpdate(db, NameTable::Lichen, portals()));
}

TEST_F(UpdateCommandsTest, AnErrorThatEscapesEndsUpdateAllWithoutItsMessage)
{
    exec("CREATE TRIGGER keep BEFORE DELETE ON LichSciName BEGIN SELECT RAISE(ABORT, 'kept'); END");
    recorder->expectOkCancel("This will take several minutes", true);
    EXPECT_THROW(RunUpdateAll(db, portals()), SqlError);
    EXPECT_FALSE(UpdatingAll);
    EXPECT_EQ(folders(), QStringList{"vascular"});
    EXPECT_EQ(column("LichSciName", "Name"), Texts{"Old"});
}

}  // namespace
