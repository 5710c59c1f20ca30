#pragma once
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/core/Component.h"

namespace engine {
struct ArchiveManifest;
}

namespace Quenmark::DLC {

// Keeps the server's manifest archive as "dlc.gpkg" in the download folder, fetching it only when the stored
// copy is missing or flagged, and hands the loaded manifest to the start-up sequence.
class ManifestControl : public engine::Component {
public:
    using Callback = std::function<void(std::shared_ptr<engine::ArchiveManifest>)>;
    const char* typeName() const override { return "ManifestControl"; }

    // `OnComplete` gets the manifest, or null, once.
    void DownloadAndStoreIfReq_AndGetManifest(Callback OnComplete);

    int attemptNum = 0;

private:
    engine::Routine StartManifest(std::filesystem::path diskUrl);
    engine::Routine StartManifestCore(std::filesystem::path diskUrl);
    void ManifestDone(std::shared_ptr<engine::ArchiveManifest> data);

    Callback savedCallback;
};

}  // namespace Quenmark::DLC
