// The "Update Database" menu: three name updates, two exsiccata updates and Update All.
#include <QLabel>
#include "Globals.h"
#include "ReferenceUpdates.h"
#include "Renamer.h"
#include "ScopedFlag.h"
#include "Ui.h"
#include "Wait.h"

namespace {

// The text and figures one name update needs: the question asked, the wait form's lower line (also
// the name listed when Update All reports a failure), the table, and the expected row count that
// sets page size and progress.
struct NameCommand {
    const char* question;
    const char* lowerLine;
    const char* table;
    std::int32_t expectedRows;
};

const NameCommand& CommandFor(NameTable which)
{
    // Indexed by the enum value, so the rows must keep the order Vascular, Lichen, Bryophyte.
    // Expected counts of 426000 and 113000 give pages of 50000 names; 50000 gives pages of 10000.
    static const NameCommand commands[] = {
        {"This could take a few minutes", "Vascular Scientific Names", "VascSciName", 426000},
        {"This could take a minute or two...", "Lichen Scientific Names", "LichSciName", 50000},
        {"This could take a minute or two", "Bryophyte Scientific Names", "BryoSciName", 113000},
    };
    return commands[static_cast<int>(which)];
}

std::string TaxonomyAddress(NameTable which, const PortalAddresses& portals)
{
    switch (which) {
    case NameTable::Vascular: return portals.vascularTaxonomy();
    case NameTable::Lichen: return portals.lichenTaxonomy();
    case NameTable::Bryophyte: return portals.bryophyteTaxonomy();
    }
    // Reached only for a value outside the three, and gives an empty address.
    return {};
}

}  // namespace

bool RunNameUpdate(TSQLConnection& db, NameTable which, const PortalAddresses& portals)
{
    const NameCommand& command = CommandFor(which);
    if (!UpdatingAll && !ui().askOkCancel(command.question)) return false;
    // Set before UpdateSciNameTable, which sets the upper line and shows the form.
    WaitForm->LowerLabel->setText(command.lowerLine);
    return UpdateSciNameTable(db, TaxonomyAddress(which, portals), command.table, command.expectedRows);
}

bool RunExsiccataUpdate(TSQLConnection& db, ExsiccataTable which, const PortalAddresses& portals)
{
    if (which == ExsiccataTable::Lichen) return UpdateExsiccatiTable(db, portals.lichenExsiccatae(), "LichExsiccati");
    return UpdateExsiccatiTable(db, portals.bryophyteExsiccatae(), "BryoExsiccati");
}

void RunUpdateAll(TSQLConnection& db, const PortalAddresses& portals)
{
    // One question covers all five updates; their own questions are skipped while UpdatingAll is
    // set.
    if (!ui().askOkCancel("This will take several minutes")) return;
    std::vector<std::string> failed;
    {
        // UpdatingAll is cleared however Update All ends, also when an error leaves one of its updates.
        UpdateAllStep = 0;
        const ScopedFlag running(UpdatingAll);
        const auto names = [&](NameTable which) {
            if (!RunNameUpdate(db, which, portals)) failed.push_back(CommandFor(which).lowerLine);
        };
        const auto exsiccatae = [&](ExsiccataTable which, const char* title) {
            if (!RunExsiccataUpdate(db, which, portals)) failed.push_back(title);
        };
        // Each update runs even when an earlier one failed; the failures are only collected.
        names(NameTable::Vascular);
        names(NameTable::Lichen);
        names(NameTable::Bryophyte);
        exsiccatae(ExsiccataTable::Lichen, "Lichen Exsiccatae");
        exsiccatae(ExsiccataTable::Bryophyte, "Bryophyte Exsiccatae");
    }
    // Leaving the scope has already cleared UpdatingAll. The wait form, which the name updates
    // leave open under Update All, is hidden here.
    WaitForm->hide();
    if (failed.empty()) {
        ui().showMessage("Update complete.");
        return;
    }
    std::string list;
    // Joins the names with commas, as in "Lichen Scientific Names, Bryophyte Exsiccatae".
    for (const std::string& name : failed) list += (list.empty() ? "" : ", ") + name;
    ui().showMessage("Update finished, but these were not updated: " + list + ".");
}

// Each menu handler ignores the result; a name update reports its own outcome to the operator.
void TForm1::UpdateVascularClick()
{
    RunNameUpdate(SQLConnection1, NameTable::Vascular, PortalAddresses::Online());
}

void TForm1::UpdateLichenDataClick()
{
    RunNameUpdate(SQLConnection1, NameTable::Lichen, PortalAddresses::Online());
}

void TForm1::UpdateBryophyteDataClick()
{
    RunNameUpdate(SQLConnection1, NameTable::Bryophyte, PortalAddresses::Online());
}

void TForm1::UpdateLichenExsiccati1Click()
{
    RunExsiccataUpdate(SQLConnection1, ExsiccataTable::Lichen, PortalAddresses::Online());
}

void TForm1::UpdateBryophyteExsiccati1Click()
{
    RunExsiccataUpdate(SQLConnection1, ExsiccataTable::Bryophyte, PortalAddresses::Online());
}

void TForm1::UpdateAll1Click()
{
    RunUpdateAll(SQLConnection1, PortalAddresses::Online());
}
