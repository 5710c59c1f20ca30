#pragma once
#include <filesystem>
#include <string>

#include "engine/sdk/SdkConfig.h"

namespace engine::sdk {

// What the SDK stand-ins take from the application: the persistent data folder, their settings, and
// whether a player is there to press the close button of an ad. Set by main before the first scene.
class Platform {
public:
    // Empty (the default): the stand-ins keep their records in memory.
    static void setDataDir(std::filesystem::path dir);
    static const std::filesystem::path& dataDir();

    static void setConfig(SdkConfig config);
    static const SdkConfig& config();

    // Off (the default, automated runs): a house ad closes itself once its countdown ends.
    static void setInteractive(bool interactive);
    static bool interactive();

    // One id per run, written beside every analytics record.
    static const std::string& sessionId();
};

}  // namespace engine::sdk
