// Field and rename records, their comparators and the field table.
#include <algorithm>
#include <gtest/gtest.h>

#include "FieldTable.h"
#include "Globals.h"
#include "RenameRecord.h"

namespace {
// The base and new name are fixed, so the comparator's result depends only on the suffix.
RenameRecord WithSuffix(const std::string& suffix)
{
    return RenameRecord{"IMG_0001", "QZX0000001", suffix};
}

TEST(RenameRecordTest, SuffixOrderComparesBytesUnsignedAndPrefixIsSmaller)
{
    struct Case {
        const char* first;
        const char* second;
        bool firstComesBefore;
    };
    // The comparator puts greater byte strings first. "_9" comes before "_10" because '9' (0x39)
    // is greater than '1' (0x31). "_10" comes before its prefix "_1", and the empty suffix comes
    // after all others. "_b" (0x62) comes before "_B" (0x42). The cases with 0xC3 and 0xFF pass
    // only if bytes compare as unsigned; as signed chars they would be negative. Equal suffixes
    // give false, which keeps the order strict.
    const Case cases[] = {
        {"_9", "_10", true},   {"_10", "_9", false}, {"_10", "_1", true}, {"_1", "_10", false},
        {"_2", "_2", false},   {"_1", "", true},     {"", "_1", false},   {"", "", false},
        {"_b", "_B", true},    {"_B", "_b", false},
        {"_\xC3\xA9", "_z", true},  // a UTF-8 byte >= 0x80 is greater than any ASCII byte
        {"_z", "_\xC3\xA9", false}, {"_\xFF", "_\x7F", true},
    };
    // Each pair is listed in both orders, so a comparator that returns true both ways fails.
    for (const Case& c : cases)
        EXPECT_EQ(RenameRecordSuffixOrder(WithSuffix(c.first), WithSuffix(c.second)), c.firstComesBefore)
            << '"' << c.first << "\" before \"" << c.second << '"';
}

TEST(RenameRecordTest, SortingPutsGreatestSuffixTextFirst)
{
    // The order is textual and descending, so "_10" falls between "_2" and "_1"; the two empty
    // suffixes are last. Records with equal suffixes cannot be told apart here, so an unstable
    // sort still gives this list.
    const std::vector<std::string> sorted = {"_9", "_8", "_7", "_6", "_5", "_4", "_3", "_2", "_10", "_1", "", ""};
    std::vector<RenameRecord> list;
    for (const char* suffix : {"_1", "", "_4", "_10", "_9", "_2", "_7", "", "_3", "_6", "_8", "_5"})
        list.push_back(WithSuffix(suffix));
    // std::sort needs a strict weak ordering, which the equal-suffix cases above check.
    std::sort(list.begin(), list.end(), RenameRecordSuffixOrder);
    std::vector<std::string> suffixes;
    for (const RenameRecord& record : list)
        suffixes.push_back(record.Suffix);
    EXPECT_EQ(suffixes, sorted);
}

TEST(RenameRecordTest, MatchesBaseOnlyForTheSameBytes)
{
    const RenameRecord record{"IMG_0012", "QZX0000012", "_1"};
    struct Case {
        const char* key;
        bool matches;
    };
    // A match needs the whole base, byte for byte. A case change, a shorter or longer key, an
    // empty key and the record's new name all fail.
    const Case cases[] = {{"IMG_0012", true}, {"img_0012", false}, {"IMG_001", false},
                          {"IMG_00120", false}, {"", false},     {"QZX0000012", false}};
    for (const Case& c : cases)
        EXPECT_EQ(RenameRecordMatchesBase(record, c.key), c.matches) << c.key;
    // With an empty base and an empty key the two compare equal, so the match holds.
    EXPECT_TRUE(RenameRecordMatchesBase(RenameRecord{}, ""));
}

TEST(FieldRecordTest, ConstructorSetsTextsAndDefaults)
{
    // The arguments are name, term and group, in that order. The record starts selected, not kept,
    // with an empty value and no controls attached.
    const FieldRecord record("Habitat", "dwc:habitat", "dwc:Event");
    EXPECT_EQ(record.FieldName, "Habitat");
    EXPECT_EQ(record.Term, "dwc:habitat");
    EXPECT_EQ(record.Group, "dwc:Event");
    EXPECT_TRUE(record.Selected);
    EXPECT_FALSE(record.Keep);
    EXPECT_TRUE(record.Value.empty());
    EXPECT_EQ(record.EntryControl, nullptr);
    EXPECT_EQ(record.KeepBox, nullptr);
    EXPECT_EQ(record.SelectBox, nullptr);
}

// The rows as the field list gives them: number, name (CSV column), XMP term, XMP group.
struct Row {
    int number;
    const char* name;
    const char* term;
    const char* group;
};
// Each row's name, term and group are compared exactly, including the case of each letter.
const Row kExpectedRows[] = {
    {0, "CatalogNumber", "dwc:catalogNumber", "dwc:Occurrence"},
    {1, "OtherCatalogNumbers", "dwc:otherCatalogNumbers", "dwc:Occurrence"},
    {2, "Collector", "dwc:recordedBy", "dwc:Occurrence"},
    {3, "CollectorNumber", "dwc:recordNumber", "dwc:Occurrence"},
    {4, "CollectionDate", "dwc:earliestDate", "dwc:Event"},
    {5, "ScientificName", "dwc:scientificName", "dwc:Taxon"},
    {6, "IdentifiedBy", "dwc:IdentifiedBy", "dwc:Identification"},
    {7, "DateIdentified", "dwc:DateIdentified", "dwc:Identification"},
    {8, "TypeStatus", "dwc:TypeStatus", "dwc:Identification"},
    {9, "Country", "dwc:country", "dwc:dctermsLocation"},
    {10, "StateProvince", "dwc:stateProvince", "dwc:dctermsLocation"},
    {11, "County", "dwc:county", "dwc:dctermsLocation"},
    {12, "Locality", "dwc:locality", "dwc:dctermsLocation"},
    {13, "AssociatedTaxa", "dwc:AssociatedTaxa", "dwc:Occurrence"},
    {14, "VerbatimCoordinates", "dwc:verbatimCoordinates", "dwc:dctermsLocation"},
    {15, "DecimalLatitude", "dwc:decimalLatitude", "dwc:dctermsLocation"},
    {16, "DecimalLongitude", "dwc:decimalLongitude", "dwc:dctermsLocation"},
    {17, "MinimumElevationInMeters", "dwc:minimumElevationInMeters", "dwc:dctermsLocation"},
    {18, "Habitat", "dwc:habitat", "dwc:Event"},
    {19, "Substrate", "Verdalis:substrate", "Verdalis:Habitat"},
    {20, "OccurrenceRemarks", "dwc:occurrenceRemarks", "dwc:Occurrence"},
    {21, "VerbatimAttributes", "Verdalis:verbatimAttributes", "Verdalis:Attributes"},
    {22, "ExsiccataeAbbreviation", "Verdalis:exsiccataeAbbreviation", "Verdalis:Exsiccatae"},
    {23, "ExsiccataeID", "Verdalis:exsiccataeID", "Verdalis:Exsiccatae"},
    {24, "ExsiccataeNumber", "Verdalis:exsiccataeNumber", "Verdalis:Exsiccatae"},
    {25, "ProcessingStatus", "Verdalis:processingStatus", "Verdalis:Specimen"},
    {26, "RecordEnteredBy", "Verdalis:recordEnteredBy", "Verdalis:Specimen"},
};

TEST(FieldTableTest, HoldsTheTwentySevenRowsInFieldNumberOrder)
{
    // FieldTable is a global. This check passes only if no test run earlier in this process has
    // built it.
    ASSERT_TRUE(FieldTable.empty());
    BuildFieldTable();
    ASSERT_EQ(FieldTable.size(), std::size(kExpectedRows));
    // Comparing with Field::Count too means a field number added without a row makes the test
    // fail.
    ASSERT_EQ(FieldTable.size(), static_cast<std::size_t>(Field::Count));
    for (const Row& row : kExpectedRows) {
        // The row number is used as the index, so this also checks that each row sits at its own
        // field number.
        const FieldRecord& record = FieldTable[row.number];
        EXPECT_EQ(record.FieldName, row.name) << "field " << row.number;
        EXPECT_EQ(record.Term, row.term) << "field " << row.number;
        EXPECT_EQ(record.Group, row.group) << "field " << row.number;
        EXPECT_TRUE(record.Selected && !record.Keep && record.Value.empty()) << "field " << row.number;
    }
}

TEST(FieldTableTest, NamedFieldNumbersPointAtTheirRows)
{
    // The table is built again here, so this test does not rely on the one above having run.
    BuildFieldTable();
    const std::pair<int, const char*> named[] = {
        {Field::CatalogNumber, "CatalogNumber"},
        {Field::CollectionDate, "CollectionDate"},
        {Field::ScientificName, "ScientificName"},
        {Field::DateIdentified, "DateIdentified"},
        {Field::Country, "Country"},
        {Field::StateProvince, "StateProvince"},
        {Field::County, "County"},
        {Field::AssociatedTaxa, "AssociatedTaxa"},
        {Field::ExsiccataeAbbreviation, "ExsiccataeAbbreviation"},
        {Field::ExsiccataeID, "ExsiccataeID"},
        {Field::ExsiccataeNumber, "ExsiccataeNumber"},
        {Field::ProcessingStatus, "ProcessingStatus"},
    };
    // at() throws for a number past the table's end instead of reading beyond it.
    for (const auto& [number, name] : named)
        EXPECT_EQ(FieldTable.at(number).FieldName, name);
}
}  // namespace
