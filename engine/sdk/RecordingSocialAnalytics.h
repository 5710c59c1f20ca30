#pragma once
#include <functional>
#include <vector>

#include "engine/sdk/EventDatabase.h"
#include "engine/sdk/SdkPump.h"
#include "engine/sdk/SocialAnalytics.h"

namespace engine::sdk {

// The social-analytics stand-in: initialises after a delay of real time and records every app event in
// the analytics database. Events logged before initialisation are kept and recorded once it is done.
class RecordingSocialAnalytics final : public SocialAnalytics {
public:
    RecordingSocialAnalytics(const std::filesystem::path& dataDir, float initDelaySeconds);

    bool isInitialized() const override { return initialized_; }
    void initialize(std::function<void()> onInitialized) override;
    void activateApp() override;
    void logAppEvent(const std::string& name, std::optional<double> valueToSum, const EventParameters& parameters) override;

    int recordedCount() const { return database_.count(); }
    int activations() const { return activations_; }

private:
    struct Held {
        std::string name;
        std::optional<double> value;
        std::string parameters;
    };
    void tick();

    EventDatabase database_;
    PumpObject pump_{"SocialAnalyticsSdk"};
    float initDelaySeconds_;
    float initAt_ = 0;
    bool initializing_ = false, initialized_ = false;
    std::vector<std::function<void()>> waiting_;
    std::vector<Held> held_;
    int activations_ = 0;
};

}  // namespace engine::sdk
