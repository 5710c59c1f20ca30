/*
 * Copies each readable entry of an archive into a map once, at construction, and answers lookups
 * from that map alone. An entry that cannot be read is left out and counts as absent.
 */
#include "game/dlc/LevelFiles.h"

#include "engine/assets/AssetArchive.h"

namespace Quenmark::DLC {

LevelFiles::LevelFiles(const engine::AssetArchive& archive) : name_(archive.name()) {
    for (const std::string& entry : archive.entryNames())
        if (auto bytes = archive.read(entry)) files_.emplace(entry, std::move(*bytes));
}

bool LevelFiles::contains(const std::string& file) const { return files_.count(file) > 0; }

std::optional<std::vector<std::uint8_t>> LevelFiles::read(const std::string& file) const {
    auto it = files_.find(file);
    if (it == files_.end()) return std::nullopt;
    return it->second;
}

}  // namespace Quenmark::DLC
