#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/sdk/SocialAnalytics.h"

namespace Quenmark::Analytics {

// Starts the attribution and social-analytics SDKs once per run and sends the game's named events to
// the social SDK. An event reported before that SDK is ready waits in a routine of its own on the
// controller and goes out unchanged once it is. Nothing is recorded or sent while the player declines
// analytics (AnalyticsAllowed). Game code reaches it through AnalyticsAssistant.
class AnalyticsController : public engine::Component {
public:
    const char* typeName() const override { return "AnalyticsController"; }

    static AnalyticsController* instance();

    static void LogSpeedChanged();
    static void LogToolSwitchedTo(int levelNum, const std::string& tool);
    static void LogLevelStarted(int levelNum, const std::string& gameplay, int layerCount);
    static void LogLevelReStarted(int levelNum, const std::string& gameplay, int layerCount);
    static void LogLevelCompleted(int levelNum, int stars, const std::string& gameplay, int layerCount);
    // Always sent one frame later at the earliest.
    static void LogABTesting(const std::string& abType, int abValue);
    // A one-time milestone event to the attribution SDK, with no parameters.
    static void TrackAttributionEvent(const std::string& name);

    // Events handed to the two SDKs since the controller started (for the run's report).
    static int eventCount();

protected:
    void awake() override;
    void onDestroy() override;

private:
    static void Send(std::string name, std::optional<double> valueToSum, engine::sdk::EventParameters parameters,
                     bool alwaysWait);
    static void LogNow(const std::string& name, std::optional<double> valueToSum,
                       const engine::sdk::EventParameters& parameters);
    engine::Routine WaitForInit(std::function<void()> send);
    void InitializeSdks();
};

}  // namespace Quenmark::Analytics
