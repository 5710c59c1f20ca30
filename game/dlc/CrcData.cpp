/*
 * Converts the published CRC list between JSON text and entries, and looks up checksums by archive
 * file name. Parsing is all or nothing: one entry of the wrong kind rejects the whole list, while
 * absent fields keep their defaults. Lookups scan the entries in order and compare names exactly,
 * including letter case.
 */
#include "game/dlc/CrcData.h"

#include <nlohmann/json.hpp>

namespace Quenmark::DLC {

std::string DescriptionOfOriginalCrcData::LevelFileName(int levelNo) {
    return "level " + std::to_string(levelNo) + ".gpkg";
}

std::uint32_t DescriptionOfOriginalCrcData::crcOf(std::string_view fileName) const {
    for (const OriginalCrcData& entry : crcs)
        if (entry.fileName == fileName) return entry.crc;
    // An entry without a "crc" also yields 0, so callers cannot tell it from a missing entry.
    return 0;
}

std::uint32_t DescriptionOfOriginalCrcData::GetOriginalCrc(int levelNo) const { return crcOf(LevelFileName(levelNo)); }

std::uint32_t DescriptionOfOriginalCrcData::GetOriginalCrcForSharedDlc() const { return crcOf("shared.gpkg"); }

std::shared_ptr<DescriptionOfOriginalCrcData> DescriptionOfOriginalCrcData::FromJson(std::string_view text,
                                                                                     std::string& error) {
    // The false turns exceptions off; malformed text comes back as a discarded value, tested next.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        error = "the crc list is not JSON";
        return nullptr;
    }
    if (!root.is_object()) {
        error = "the crc list is not a JSON object";
        return nullptr;
    }
    auto list = std::make_shared<DescriptionOfOriginalCrcData>();
    const auto crcsIt = root.find("crcs");
    // A missing or null "crcs" is a valid empty list, not an error.
    if (crcsIt == root.end() || crcsIt->is_null()) return list;
    if (!crcsIt->is_array()) {
        error = "\"crcs\" is not an array";
        return nullptr;
    }
    for (const nlohmann::json& item : *crcsIt) {
        if (!item.is_object()) {
            error = "an entry of \"crcs\" is not an object";
            return nullptr;
        }
        OriginalCrcData entry;
        if (const auto crc = item.find("crc"); crc != item.end()) {
            // Negative numbers and fractions fail the first test. The value is read as 64 bits so
            // that 4294967296 is refused rather than wrapped to 0; 4294967295 still passes.
            if (!crc->is_number_unsigned() || crc->get<std::uint64_t>() > 0xFFFFFFFFull) {
                error = "a \"crc\" is not an unsigned 32-bit number";
                return nullptr;
            }
            entry.crc = static_cast<std::uint32_t>(crc->get<std::uint64_t>());
        }
        // An entry without a name is kept with an empty one, which matches no archive name looked
        // up here.
        if (const auto name = item.find("fileName"); name != item.end()) {
            if (!name->is_string()) {
                error = "a \"fileName\" is not a text";
                return nullptr;
            }
            entry.fileName = name->get<std::string>();
        }
        list->crcs.push_back(std::move(entry));
    }
    return list;
}

std::string DescriptionOfOriginalCrcData::ToJson() const {
    nlohmann::json items = nlohmann::json::array();
    for (const OriginalCrcData& entry : crcs) items.push_back({{"crc", entry.crc}, {"fileName", entry.fileName}});
    // The inner braces form a key and value pair, which the library turns into an object rather
    // than an array.
    return nlohmann::json{{"crcs", items}}.dump();
}

}  // namespace Quenmark::DLC
