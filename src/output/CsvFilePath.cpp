/*
 * Joins the destination folder and CSV name; "a.csv.bak" stays as is, "plants" becomes
 * "plants.csv".
 */
#include "CsvFilePath.h"

#include "Paths.h"

std::string CsvFilePath(const OutputHost& host) {
    std::string name = host.csvFileName();
    if (name.find(".csv") == std::string::npos && name.find(".CSV") == std::string::npos) name += ".csv";
    return JoinPath(host.destinationFolder(), name);
}
