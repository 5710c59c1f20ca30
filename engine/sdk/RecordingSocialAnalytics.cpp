/*
 * Records app events in a database once a start-up delay is over, and holds them in memory until
 * then. initialize() queues the caller's callback and sets the deadline; the pump's tick() later
 * writes the held events and then runs the queued callbacks.
 */
#include "engine/sdk/RecordingSocialAnalytics.h"

#include <nlohmann/json.hpp>

#include "engine/core/Time.h"
#include "engine/sdk/Platform.h"

namespace engine::sdk {

namespace {

std::unique_ptr<SocialAnalytics>& slot() {
    static std::unique_ptr<SocialAnalytics> sdk;
    return sdk;
}

std::string toJson(const EventParameters& parameters) {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : parameters) {
        // Integers stay JSON numbers and text stays quoted: 3 is written as 3, "3" as "3".
        if (const int* number = std::get_if<int>(&value)) doc[key] = *number;
        else doc[key] = std::get<std::string>(value);
    }
    return doc.dump();
}

}  // namespace

SocialAnalytics& SocialAnalytics::shared() {
    if (!slot())
        slot() = std::make_unique<RecordingSocialAnalytics>(Platform::dataDir(), Platform::config().analyticsInitDelaySeconds);
    return *slot();
}

void SocialAnalytics::install(std::unique_ptr<SocialAnalytics> sdk) { slot() = std::move(sdk); }

RecordingSocialAnalytics::RecordingSocialAnalytics(const std::filesystem::path& dataDir, float initDelaySeconds)
    : database_(dataDir, EventTable::Social), initDelaySeconds_(initDelaySeconds) {}

void RecordingSocialAnalytics::initialize(std::function<void()> onInitialized) {
    if (onInitialized) waiting_.push_back(std::move(onInitialized));
    // The deadline is set once. With a delay of 0.5 and a first call at 10.0, a second call at
    // 10.3 adds its callback but still waits for 10.5.
    if (!initialized_ && !initializing_) {
        initializing_ = true;
        initAt_ = Time::realtimeSinceStartup() + initDelaySeconds_;
    }
    // Called each time, as ensure() returns an existing object unchanged; if no world ran at the
    // first call, a later one can still start the pump.
    pump_.ensure([this] { tick(); });
}

// Callbacks run from here, never inside the call that asked for them.
void RecordingSocialAnalytics::tick() {
    if (initializing_ && Time::realtimeSinceStartup() >= initAt_) {
        initializing_ = false;
        initialized_ = true;
        for (const Held& event : held_) database_.insert(event.name, event.value, event.parameters);
        held_.clear();
    }
    if (!initialized_ || waiting_.empty()) return;
    std::vector<std::function<void()>> callbacks;
    // Swapped out first because a callback may call initialize(), which appends to waiting_; that
    // would disturb the loop. The new callback runs at the next tick.
    callbacks.swap(waiting_);
    for (auto& callback : callbacks) callback();
}

void RecordingSocialAnalytics::activateApp() { ++activations_; }

void RecordingSocialAnalytics::logAppEvent(const std::string& name, std::optional<double> valueToSum,
                                           const EventParameters& parameters) {
    if (!initialized_) {
        held_.push_back({name, valueToSum, toJson(parameters)});
        return;
    }
    database_.insert(name, valueToSum, toJson(parameters));
}

}  // namespace engine::sdk
