#pragma once
#include <string>
#include "OutputHost.h"

// The CSV file in the destination folder: the name as typed, with ".csv" appended when it
// holds neither ".csv" nor ".CSV".
std::string CsvFilePath(const OutputHost& host);
