#pragma once
#include <string>
#include <vector>

// One parsed row of a level table; a comma substitute in any field reads as a comma.
struct CSVRow {
    std::vector<std::string> fields;

    CSVRow() = default;
    CSVRow(std::vector<std::string> rawFields, char commaSubstitute);
};
