/*
 * Builds the global FieldTable from one constant row per field and counts the fields the user has
 * selected. Each row supplies the field name, its XMP property and its XMP element, and
 * BuildFieldTable turns the rows into FieldRecords in array order. Field numbers index FieldTable
 * directly only when it was empty before BuildFieldTable ran. SelectedFieldCount reads whatever
 * FieldTable holds when it is called.
 */
#include "FieldTable.h"

#include <algorithm>

#include "Globals.h"

namespace {
// Points at string literals, so the rows need no storage of their own and can stay constexpr.
struct FieldRow {
    const char* name;
    const char* term;
    const char* group;
};

// Name (also the CSV column), XMP property and XMP element of every field, by field number.
constexpr FieldRow kFieldRows[Field::Count] = {
    {"CatalogNumber", "dwc:catalogNumber", "dwc:Occurrence"},
    {"OtherCatalogNumbers", "dwc:otherCatalogNumbers", "dwc:Occurrence"},
    {"Collector", "dwc:recordedBy", "dwc:Occurrence"},
    {"CollectorNumber", "dwc:recordNumber", "dwc:Occurrence"},
    {"CollectionDate", "dwc:earliestDate", "dwc:Event"},
    {"ScientificName", "dwc:scientificName", "dwc:Taxon"},
    {"IdentifiedBy", "dwc:IdentifiedBy", "dwc:Identification"},
    {"DateIdentified", "dwc:DateIdentified", "dwc:Identification"},
    {"TypeStatus", "dwc:TypeStatus", "dwc:Identification"},
    {"Country", "dwc:country", "dwc:dctermsLocation"},
    {"StateProvince", "dwc:stateProvince", "dwc:dctermsLocation"},
    {"County", "dwc:county", "dwc:dctermsLocation"},
    {"Locality", "dwc:locality", "dwc:dctermsLocation"},
    {"AssociatedTaxa", "dwc:AssociatedTaxa", "dwc:Occurrence"},
    {"VerbatimCoordinates", "dwc:verbatimCoordinates", "dwc:dctermsLocation"},
    {"DecimalLatitude", "dwc:decimalLatitude", "dwc:dctermsLocation"},
    {"DecimalLongitude", "dwc:decimalLongitude", "dwc:dctermsLocation"},
    {"MinimumElevationInMeters", "dwc:minimumElevationInMeters", "dwc:dctermsLocation"},
    {"Habitat", "dwc:habitat", "dwc:Event"},
    {"Substrate", "Verdalis:substrate", "Verdalis:Habitat"},
    {"OccurrenceRemarks", "dwc:occurrenceRemarks", "dwc:Occurrence"},
    {"VerbatimAttributes", "Verdalis:verbatimAttributes", "Verdalis:Attributes"},
    {"ExsiccataeAbbreviation", "Verdalis:exsiccataeAbbreviation", "Verdalis:Exsiccatae"},
    {"ExsiccataeID", "Verdalis:exsiccataeID", "Verdalis:Exsiccatae"},
    {"ExsiccataeNumber", "Verdalis:exsiccataeNumber", "Verdalis:Exsiccatae"},
    {"ProcessingStatus", "Verdalis:processingStatus", "Verdalis:Specimen"},
    {"RecordEnteredBy", "Verdalis:recordEnteredBy", "Verdalis:Specimen"},
};
}  // namespace

// Appends and never clears, so a second call adds all 27 records again after the first set. Field
// numbers then still address only the first set.
void BuildFieldTable()
{
    // Reserves room for the new rows on top of the current size, so the appends cause no
    // reallocation part way through.
    FieldTable.reserve(FieldTable.size() + Field::Count);
    // Array order is field-number order, so an empty table ends with FieldTable[Field::Country] as
    // the "Country" record (index 9).
    for (const FieldRow& row : kFieldRows)
        FieldTable.emplace_back(row.name, row.term, row.group);
}

int SelectedFieldCount()
{
    // Each record starts out Selected, so right after a build from empty this returns
    // Field::Count, 27.
    return static_cast<int>(
        std::count_if(FieldTable.begin(), FieldTable.end(), [](const FieldRecord& r) { return r.Selected; }));
}
