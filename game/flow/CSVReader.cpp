/*
 * Parses level tables into rows, either as a list or as a map keyed by one column. All the readers
 * end in the list version of ReadCSVText, which splits lines and fields and lets CSVRow restore
 * substituted commas; the resource versions only load the text first.
 */
#include "game/flow/CSVReader.h"

#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"

namespace {

// Keeps empty parts: "a,,b" gives "a", "" and "b", and an empty text gives one empty part, so the
// result is never empty.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t begin = 0;
    while (true) {
        const size_t at = text.find(separator, begin);
        parts.emplace_back(text.substr(begin, at == std::string_view::npos ? std::string_view::npos : at - begin));
        if (at == std::string_view::npos) break;
        begin = at + 1;
    }
    return parts;
}

std::string loadText(const std::string& resourcePath) {
    auto asset = engine::Resources::load<engine::TextAsset>(resourcePath);
    // A missing resource therefore reads as a table without rows, not as a failed read.
    if (!asset) return {};
    return asset->text();
}

}  // namespace

// Runs after the split, so a restored comma no longer separates fields: with '|' as substitute,
// "1|2,3" becomes "1,2" and "3".
CSVRow::CSVRow(std::vector<std::string> rawFields, char commaSubstitute) : fields(std::move(rawFields)) {
    if (commaSubstitute == ',') return;
    for (std::string& f : fields)
        for (char& c : f)
            if (c == commaSubstitute) c = ',';
}

void CSVReader::reflect(engine::Reflector& r) {
    r.value("path", path);
    // The character passes through the reflector as a string; only its first character is kept,
    // and an empty string falls back to a comma.
    std::string comma(1, commaCharacter);
    r.value("commaCharacter", comma);
    commaCharacter = comma.empty() ? ',' : comma[0];
}

std::vector<CSVRow> CSVReader::ReadCSVText(std::string_view text, char commaCharacter) {
    const std::vector<std::string> lines = split(text, '\n');
    std::vector<CSVRow> rows;
    // Cannot wrap below zero, since split returns at least one part.
    rows.reserve(lines.size() - 1);
    // Starts after the header. A line feed at the very end of the text adds one last row holding a
    // single empty field.
    for (size_t i = 1; i < lines.size(); ++i) rows.emplace_back(split(lines[i], ','), commaCharacter);
    return rows;
}

std::vector<CSVRow> CSVReader::ReadFromResource(const std::string& resourcePath, char commaCharacter) {
    return ReadCSVText(loadText(resourcePath), commaCharacter);
}

std::optional<std::map<std::string, CSVRow>> CSVReader::ReadCSVText(std::string_view text, int keyIndex,
                                                                    char commaCharacter) {
    std::map<std::string, CSVRow> keyed;
    for (CSVRow& row : ReadCSVText(text, commaCharacter)) {
        if (keyIndex < 0 || keyIndex >= static_cast<int>(row.fields.size())) {
            engine::Log::error("CSV row has no key column " + std::to_string(keyIndex));
            return std::nullopt;
        }
        // Copied because the row is moved into the map next, while the duplicate message still
        // needs the key.
        const std::string key = row.fields[static_cast<size_t>(keyIndex)];
        if (!keyed.emplace(key, std::move(row)).second) {
            engine::Log::error("Duplicate CSV key: " + key);
            return std::nullopt;
        }
    }
    return keyed;
}

std::optional<std::map<std::string, CSVRow>> CSVReader::ReadFromResource(const std::string& resourcePath, int keyIndex,
                                                                         char commaCharacter) {
    return ReadCSVText(loadText(resourcePath), keyIndex, commaCharacter);
}

void CSVReader::start() {
    for (const CSVRow& row : ReadFromResource(path, commaCharacter)) {
        std::string line;
        for (const std::string& f : row.fields) line += "#" + f + " ";
        engine::Log::info(line);
    }
}
