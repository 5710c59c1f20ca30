#include "engine/sdk/Platform.h"

#include <chrono>
#include <cstdint>
#include <random>

#include <fmt/format.h>

namespace engine::sdk {

namespace {

struct State {
    std::filesystem::path dataDir;
    SdkConfig config;
    bool interactive = false;
};

State& state() {
    static State s;
    return s;
}

// Wall-clock start plus random bits: unique across runs, and independent of the game's seeded random
// numbers so that a seeded run repeats exactly.
std::string makeSessionId() {
    std::random_device device;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    const std::uint32_t bits = device();
    return fmt::format("{:x}-{:08x}", ms, bits);
}

}  // namespace

void Platform::setDataDir(std::filesystem::path dir) { state().dataDir = std::move(dir); }
const std::filesystem::path& Platform::dataDir() { return state().dataDir; }

void Platform::setConfig(SdkConfig config) { state().config = std::move(config); }
const SdkConfig& Platform::config() { return state().config; }

void Platform::setInteractive(bool interactive) { state().interactive = interactive; }
bool Platform::interactive() { return state().interactive; }

const std::string& Platform::sessionId() {
    static const std::string id = makeSessionId();
    return id;
}

}  // namespace engine::sdk
