#pragma once
#include <filesystem>
#include <string>

#include "game/foundation/CorvaneHardData.h"

namespace Quenmark::DLC {

// One downloadable level: where its archive lives on the server and on the device, and the persistent flag
// that says it was written after a matching checksum. Reads the manager's settings, so the manager must be
// registered first.
class DLC_Descriptor {
public:
    explicit DLC_Descriptor(int levelNum);

    const std::string& WebUrl() const { return webUrl; }
    const std::filesystem::path& DiskUrl() const { return diskUrl; }
    int LevelNum() const { return levelNum; }

    // The file is there and flagged; either alone counts as missing.
    bool DoesItExist() const;

    // "level+101.gpkg": the archive's name on the server and on the device.
    static std::string ArchiveName(int levelNum);

private:
    std::string webUrl;
    std::filesystem::path diskUrl;

public:
    Corvane::HardData<bool> DoesExistAsHD_Flag;
    // The version whose stored copy failed to build once, and the version whose published archive is
    // broken (a fresh copy failed too); empty when none.
    Corvane::HardData<std::string> BuildFailedInVersion;
    Corvane::HardData<std::string> BrokenInVersion;

private:
    int levelNum;
};

}  // namespace Quenmark::DLC
