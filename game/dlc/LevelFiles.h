#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/ResourceSource.h"

namespace engine {
class AssetArchive;
}

namespace Quenmark::DLC {

// The files of one level archive, copied into memory and readable by resource path. A running downloaded
// level loads the baked data of its pre-iced layers by path in the middle of play, while the download loop
// releases every open archive before each level it fetches; this copy outlives those releases.
class LevelFiles final : public engine::ResourceSource {
public:
    explicit LevelFiles(const engine::AssetArchive& archive);

    bool contains(const std::string& file) const override;
    std::optional<std::vector<std::uint8_t>> read(const std::string& file) const override;
    std::string describe() const override { return "files of " + name_; }

private:
    std::string name_;
    std::map<std::string, std::vector<std::uint8_t>> files_;
};

}  // namespace Quenmark::DLC
