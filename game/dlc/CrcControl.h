#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace Quenmark::DLC {

class DescriptionOfOriginalCrcData;

// Keeps the server's CRC list as "crc.txt" in the download folder, fetching it only when the stored copy is
// missing or flagged, and hands the list parsed from the stored file to the start-up sequence.
class CrcControl : public engine::Component {
public:
    using Callback = std::function<void(std::shared_ptr<DescriptionOfOriginalCrcData>)>;
    const char* typeName() const override { return "CrcControl"; }

    // `OnComplete` gets the list, or null, once.
    void DownloadAndStoreIfReq_AndGetCRC_Data(Callback OnComplete);

    // The largest CRC list taken; anything bigger is a server error, not a list.
    static constexpr std::size_t MAX_CRC_LIST_BYTES = 1024 * 1024;

    int attemptNum = 0;

private:
    engine::Routine DoStuffs(std::filesystem::path diskUrl);
    engine::Routine LoadCrcListFromFile(std::filesystem::path diskUrl, Callback loadFromDiskCB);
    engine::Routine DownloadCrcFromDisk(std::string uri, std::filesystem::path fileSysPath, Callback loadFromDiskCB);
    engine::Routine DownloadCrcList(std::filesystem::path diskUrl);
    void CrcDone(std::shared_ptr<DescriptionOfOriginalCrcData> crcData);

    Callback savedCallback;
};

}  // namespace Quenmark::DLC
