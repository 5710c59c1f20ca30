/*
 * Turns an authored area into level definitions, one for each data row of the chosen table.
 */
#include "game/flow/AreaDefinition.h"

#include "engine/core/Log.h"
#include "game/flow/CSVReader.h"

AreaDefinition::AreaDefinition(const AreaData* data, int areaI, int csvChoice) {
    if (!data) {
        engine::Log::error("null prefab");
        return;
    }
    starToEnter = data->starToEnter;
    downloadable = data->downloadable;
    std::string text;
    if (csvChoice >= 0 && csvChoice < static_cast<int>(data->sequenceAndVariantData_CSV.size()) &&
        data->sequenceAndVariantData_CSV[static_cast<size_t>(csvChoice)])
        text = data->sequenceAndVariantData_CSV[static_cast<size_t>(csvChoice)]->text();
    else
        engine::Log::error("Area " + std::to_string(areaI) + " has no level table");
    // Without a table the text is empty; its single empty line is taken as the header, leaving no
    // levels. A '|' inside a field is read as a comma.
    const std::vector<CSVRow> rows = CSVReader::ReadCSVText(text, '|');
    engine::Log::info(std::to_string(rows.size()) + " data length");
    for (size_t l = 0; l < rows.size(); ++l) levelDefinitions.emplace_back(rows[l], areaI, static_cast<int>(l));
}
