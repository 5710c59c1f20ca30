#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "game/flow/CSVRow.h"

// Reads the level tables: rows split at line feeds (a carriage return stays in the last field), the first
// line a header, fields split at commas with no quoting or trimming.
class CSVReader : public engine::Component {
public:
    const char* typeName() const override { return "CSVReader"; }
    void reflect(engine::Reflector& r) override;

    std::string path;
    char commaCharacter = ',';

    static std::vector<CSVRow> ReadCSVText(std::string_view text, char commaCharacter);
    static std::vector<CSVRow> ReadFromResource(const std::string& resourcePath, char commaCharacter);
    // Keyed by field `keyIndex`; a duplicate key or a short row fails the whole read.
    static std::optional<std::map<std::string, CSVRow>> ReadCSVText(std::string_view text, int keyIndex,
                                                                    char commaCharacter);
    static std::optional<std::map<std::string, CSVRow>> ReadFromResource(const std::string& resourcePath,
                                                                         int keyIndex, char commaCharacter);

protected:
    void start() override;
};
