/*
 * Writes tracked events to a database, but holds them in memory until a start-up delay has passed.
 * initialize() sets the deadline and starts the pump, whose tick() checks the clock each frame.
 * Once the deadline is reached, tick() writes the held events and then reports the install status
 * to the callback object; from then on trackEvent() writes directly.
 */
#include "engine/sdk/RecordingAttribution.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/sdk/Platform.h"

namespace engine::sdk {

namespace {

std::unique_ptr<Attribution>& slot() {
    static std::unique_ptr<Attribution> sdk;
    return sdk;
}

std::string toJson(const std::map<std::string, std::string>& values) {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : values) doc[key] = value;
    return doc.dump();
}

}  // namespace

Attribution& Attribution::shared() {
    // Data folder and delay are read from Platform at this moment, so both must be set before the
    // first use.
    if (!slot())
        slot() = std::make_unique<RecordingAttribution>(Platform::dataDir(), Platform::config().attributionInitDelaySeconds);
    return *slot();
}

void Attribution::install(std::unique_ptr<Attribution> sdk) { slot() = std::move(sdk); }

void AttributionCallbacks::onConversionData(const std::map<std::string, std::string>& data) {
    conversionData = data;
    // The status is optional: data without this key is still stored and logged as unknown.
    auto it = data.find("af_status");
    Log::info("Attribution: install is " + (it == data.end() ? std::string("unknown") : it->second));
}

RecordingAttribution::RecordingAttribution(const std::filesystem::path& dataDir, float initDelaySeconds)
    : database_(dataDir, EventTable::Attribution), initDelaySeconds_(initDelaySeconds) {}

void RecordingAttribution::initialize(const std::string& developerKey, const std::string& callbackObjectName) {
    // A repeated call, during the delay or after it, is ignored, so the first deadline and
    // callback name stand.
    if (initialized_ || initializing_) return;
    if (developerKey.empty() || appId_.empty()) Log::warning("Attribution: initialising without a developer key or app id");
    developerKey_ = developerKey;
    callbackObjectName_ = callbackObjectName;
    initializing_ = true;
    initAt_ = Time::realtimeSinceStartup() + initDelaySeconds_;
    pump_.ensure([this] { tick(); });
}

void RecordingAttribution::tick() {
    if (!initializing_ || Time::realtimeSinceStartup() < initAt_) return;
    initializing_ = false;
    initialized_ = true;
    // Held events go in first, in the order they were tracked, so an event sent from the callback
    // below lands after them.
    for (const Held& event : held_) database_.insert(event.name, std::nullopt, event.values);
    held_.clear();
    if (World* world = World::current())
        if (GameObject* receiver = world->findIncludingInactive(callbackObjectName_))
            if (auto* callbacks = receiver->getComponent<AttributionCallbacks>())
                callbacks->onConversionData({{"af_status", "Organic"}});
}

void RecordingAttribution::trackEvent(const std::string& name, const std::map<std::string, std::string>& values) {
    if (!initialized_) {
        // The values are turned into JSON now, so the held copy does not depend on the caller's
        // map.
        held_.push_back({name, toJson(values)});
        return;
    }
    database_.insert(name, std::nullopt, toJson(values));
}

}  // namespace engine::sdk
