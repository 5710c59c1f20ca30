/*
 * Keeps the shared ad SDK in slot(), filled on first use.
 */
#include "engine/sdk/AdMediation.h"

#include "engine/sdk/HouseAdMediation.h"
#include "engine/sdk/Platform.h"

namespace engine::sdk {

namespace {
std::unique_ptr<AdMediation>& slot() {
    static std::unique_ptr<AdMediation> sdk;
    return sdk;
}
}  // namespace

AdMediation& AdMediation::shared() {
    if (!slot()) slot() = std::make_unique<HouseAdMediation>(Platform::config());
    return *slot();
}

// Destroys the SDK held before, so references from an earlier shared() end here.
void AdMediation::install(std::unique_ptr<AdMediation> sdk) { slot() = std::move(sdk); }

}  // namespace engine::sdk
