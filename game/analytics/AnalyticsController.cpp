/*
 * Starts the two SDKs from awake and carries events to them. Social events go through Send, which
 * checks consent and then either logs at once or starts a WaitForInit routine on the controller;
 * both ways end in LogNow, which counts the event. Milestones take a shorter path, straight to the
 * attribution SDK after a consent check of their own. The Log functions are static, but an event
 * that has to wait needs a living controller to run its routine.
 */
#include "game/analytics/AnalyticsController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/sdk/Attribution.h"
#include "engine/sdk/Platform.h"
#include "game/analytics/AnalyticsConsent.h"

namespace Quenmark::Analytics {

using engine::sdk::EventParameters;
using engine::sdk::SocialAnalytics;

namespace {
engine::Ref<AnalyticsController> current;
int sentEvents = 0;
}  // namespace

AnalyticsController* AnalyticsController::instance() { return current.get(); }

int AnalyticsController::eventCount() { return sentEvents; }

void AnalyticsController::awake() {
    if (AnalyticsController* other = current.get()) {
        // A second controller on another object removes just its own component; one on the same
        // object stays but does nothing more. Either way the return below keeps the SDKs from
        // being started twice.
        if (other->gameObject() != gameObject()) world()->destroyImmediate(this);
        return;
    }
    current = this;
    sentEvents = 0;
    InitializeSdks();
    world()->dontDestroyOnLoad(gameObject());
}

void AnalyticsController::onDestroy() {
    if (current.get() == this) current = nullptr;
}

void AnalyticsController::InitializeSdks() {
    const engine::sdk::SdkConfig& config = engine::sdk::Platform::config();
    using engine::sdk::Attribution;
    // The receiver is created before initialize is given its name, and it is kept across scene
    // loads like the controller itself.
    engine::GameObject* receiver = world()->createObject(Attribution::kCallbackObjectName);
    receiver->addComponent<engine::sdk::AttributionCallbacks>();
    world()->dontDestroyOnLoad(receiver);
    Attribution& attribution = Attribution::shared();
    attribution.setDeveloperKey(config.attributionDevKey);
    attribution.setAppId(config.appId);
    attribution.initialize(config.attributionDevKey, Attribution::kCallbackObjectName);

    SocialAnalytics& social = SocialAnalytics::shared();
    // An SDK that is already up needs no second initialization, only the activation. Otherwise
    // activation waits for the callback that ends the initialization.
    if (social.isInitialized()) {
        social.activateApp();
        return;
    }
    social.initialize([] { SocialAnalytics::shared().activateApp(); });
}

void AnalyticsController::LogNow(const std::string& name, std::optional<double> valueToSum,
                                 const EventParameters& parameters) {
    SocialAnalytics::shared().logAppEvent(name, valueToSum, parameters);
    ++sentEvents;
}

void AnalyticsController::Send(std::string name, std::optional<double> valueToSum, EventParameters parameters,
                               bool alwaysWait) {
    if (!AnalyticsAllowed()) {
        engine::Log::info("Analytics event not recorded, analytics declined: " + name);
        return;
    }
    // With alwaysWait set, the event takes the routine below even when the SDK is ready;
    // LogABTesting asks for this.
    if (!alwaysWait && SocialAnalytics::shared().isInitialized()) {
        LogNow(name, valueToSum, parameters);
        engine::Log::info("Analytics event sent: " + name);
        return;
    }
    // The routine runs on the controller, so without one the event cannot be kept.
    AnalyticsController* controller = current.get();
    if (!controller) {
        engine::Log::warning("Analytics event dropped, no analytics controller yet: " + name);
        return;
    }
    engine::Log::info("Analytics event waits for the SDK: " + name);
    // The event is captured by value, because the arguments of this call are gone by the time the
    // routine sends it.
    controller->startRoutine(controller->WaitForInit([name, valueToSum, parameters] {
        if (!AnalyticsAllowed()) {  // declined while it waited
            engine::Log::info("Analytics event dropped, analytics declined: " + name);
            return;
        }
        LogNow(name, valueToSum, parameters);
        engine::Log::info("Analytics event sent after waiting: " + name);
    }));
}

engine::Routine AnalyticsController::WaitForInit(std::function<void()> send) {
    // Yields before the first check, so that send runs a frame later at the earliest even if the
    // SDK is ready now.
    co_await engine::nextFrame();
    while (!SocialAnalytics::shared().isInitialized()) co_await engine::nextFrame();
    send();
}

void AnalyticsController::LogSpeedChanged() { Send("Speed Changed", std::nullopt, {}, false); }

void AnalyticsController::LogToolSwitchedTo(int levelNum, const std::string& tool) {
    Send("Tool Switched To", 0.0, {{"fb_level", levelNum}, {"Tool", tool}}, false);
}

void AnalyticsController::LogLevelStarted(int levelNum, const std::string& gameplay, int layerCount) {
    Send("Level Started", 0.0, {{"fb_level", levelNum}, {"Type", gameplay}, {"Height", layerCount}}, false);
}

void AnalyticsController::LogLevelReStarted(int levelNum, const std::string& gameplay, int layerCount) {
    Send("Level Reset", 0.0, {{"fb_level", levelNum}, {"Type", gameplay}, {"Height", layerCount}}, false);
}

void AnalyticsController::LogLevelCompleted(int levelNum, int stars, const std::string& gameplay, int layerCount) {
    // The star count travels as text, so 3 becomes "3 Stars", while level and height stay numbers.
    Send("fb_mobile_level_achieved", 0.0,
         {{"fb_level", levelNum},
          {"Type", gameplay},
          {"Height", layerCount},
          {"Stars", std::to_string(stars) + " Stars"}},
         false);
}

void AnalyticsController::LogABTesting(const std::string& abType, int abValue) {
    // The test's type is the event name, and its value goes out as text: 30 is sent as "30".
    Send(abType, std::nullopt, {{"fb_level", std::to_string(abValue)}}, true);
}

void AnalyticsController::TrackAttributionEvent(const std::string& name) {
    // A refused event is dropped here without a trace. reportMilestones makes the same check
    // first, so it does not flag such an event as sent.
    if (!AnalyticsAllowed()) return;
    engine::sdk::Attribution::shared().trackEvent(name, {});
    ++sentEvents;
}

}  // namespace Quenmark::Analytics
