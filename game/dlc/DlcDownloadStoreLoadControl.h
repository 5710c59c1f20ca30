#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "engine/core/Component.h"

namespace Quenmark::DLC {

class DLC_Descriptor;

// Fetches every level archive the device does not hold in a verified state, one at a time in ascending
// order (the shared archive first when it is used), checks it against the CRC list and stores it. Stops
// at the first failure; what was stored before stays valid for the next run.
class DlcDownloadStoreLoadControl : public engine::Component {
public:
    const char* typeName() const override { return "DlcDownloadStoreLoadControl"; }

    // `OnComplete` gets true once every level is present, false at the first failure; once.
    void DownloadAndStoreIfReq(std::function<void(bool)> OnComplete);
    engine::Routine DownloadDLC();

    std::function<void(bool)> savedCallback;

private:
    engine::Routine DownloadParticularDlc(DLC_Descriptor& descriptor);
    // Move the checked download, waiting in `incoming`, into its place.
    engine::Routine DoWriteStuffs(DLC_Descriptor& descriptor, std::filesystem::path incoming);
    engine::Routine DowloadShared();
    engine::Routine WriteShared(std::filesystem::path incoming, std::uint32_t checksum);
    void DlcJobDone(bool allComplete);
};

}  // namespace Quenmark::DLC
