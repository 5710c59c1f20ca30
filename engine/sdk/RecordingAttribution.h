#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/sdk/Attribution.h"
#include "engine/sdk/EventDatabase.h"
#include "engine/sdk/SdkPump.h"

namespace engine::sdk {

// The attribution stand-in: initialises after a delay of real time, tells its callback object that the
// install is organic, and records every tracked event in the analytics database.
class RecordingAttribution final : public Attribution {
public:
    RecordingAttribution(const std::filesystem::path& dataDir, float initDelaySeconds);

    void setDeveloperKey(const std::string& key) override { developerKey_ = key; }
    void setAppId(const std::string& appId) override { appId_ = appId; }
    void initialize(const std::string& developerKey, const std::string& callbackObjectName) override;
    bool isInitialized() const override { return initialized_; }
    void trackEvent(const std::string& name, const std::map<std::string, std::string>& values) override;

    int recordedCount() const { return database_.count(); }
    const std::string& appId() const { return appId_; }

private:
    struct Held {
        std::string name;
        std::string values;
    };
    void tick();

    EventDatabase database_;
    PumpObject pump_{"AttributionSdk"};
    float initDelaySeconds_;
    float initAt_ = 0;
    bool initializing_ = false, initialized_ = false;
    std::string developerKey_, appId_, callbackObjectName_;
    std::vector<Held> held_;
};

}  // namespace engine::sdk
