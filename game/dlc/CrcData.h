#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quenmark::DLC {

struct OriginalCrcData {
    std::uint32_t crc = 0;
    std::string fileName;
};

// The CRC list published beside the archives: {"crcs": [{"crc": 3421780262, "fileName": "level 101.gpkg"}]}.
// Level archives are named with a blank ("level 101.gpkg"), the shared one "shared.gpkg".
class DescriptionOfOriginalCrcData {
public:
    std::vector<OriginalCrcData> crcs;

    // The crc of the first entry named "level N.gpkg"; 0 when there is none.
    std::uint32_t GetOriginalCrc(int levelNo) const;
    std::uint32_t GetOriginalCrcForSharedDlc() const;

    // Null with `error` set when the text is not JSON or an entry holds a value of the wrong kind. Unknown
    // keys are ignored, a missing "crc" reads as 0, a missing "crcs" as an empty list.
    static std::shared_ptr<DescriptionOfOriginalCrcData> FromJson(std::string_view text, std::string& error);
    std::string ToJson() const;

    // The list's name for a level archive.
    static std::string LevelFileName(int levelNo);

private:
    std::uint32_t crcOf(std::string_view fileName) const;
};

}  // namespace Quenmark::DLC
