#pragma once
#include <vector>
#include "FieldRecord.h"

// Field numbers other subsystems address directly.
namespace Field {
constexpr int CatalogNumber = 0;
constexpr int CollectionDate = 4;
constexpr int ScientificName = 5;
constexpr int DateIdentified = 7;
constexpr int Country = 9;
constexpr int StateProvince = 10;
constexpr int County = 11;
constexpr int AssociatedTaxa = 13;
constexpr int ExsiccataeAbbreviation = 22;
constexpr int ExsiccataeID = 23;
constexpr int ExsiccataeNumber = 24;
constexpr int ProcessingStatus = 25;
constexpr int Count = 27;
}  // namespace Field

// Appends the 27 fields to FieldTable, in field-number order.
void BuildFieldTable();

// How many fields of FieldTable are selected for the data-entry window and the CSV file.
int SelectedFieldCount();
