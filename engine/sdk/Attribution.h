#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace engine::sdk {

// The attribution SDK: a developer key and an application id, initialisation with the name of the scene
// object that receives its callbacks, and events with text parameters.
class Attribution {
public:
    // The object name the SDK sends its callbacks to.
    static constexpr const char* kCallbackObjectName = "AttributionCallbacks";

    virtual ~Attribution() = default;

    virtual void setDeveloperKey(const std::string& key) = 0;
    virtual void setAppId(const std::string& appId) = 0;
    virtual void initialize(const std::string& developerKey, const std::string& callbackObjectName) = 0;
    virtual bool isInitialized() const = 0;
    // Events tracked before initialisation are kept and sent once it is done.
    virtual void trackEvent(const std::string& name, const std::map<std::string, std::string>& values) = 0;

    static Attribution& shared();
    static void install(std::unique_ptr<Attribution> sdk);
};

// The callback receiver the SDK expects under kCallbackObjectName: it hears the install's attribution.
class AttributionCallbacks : public Component {
public:
    const char* typeName() const override { return "AttributionCallbacks"; }
    void onConversionData(const std::map<std::string, std::string>& data);

    std::map<std::string, std::string> conversionData;
};

}  // namespace engine::sdk
