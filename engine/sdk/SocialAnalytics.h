#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace engine::sdk {

using EventParameter = std::variant<int, std::string>;
using EventParameters = std::map<std::string, EventParameter>;

// The social-analytics SDK: initialise, activate the app, log named app events with an optional value
// to sum and integer or text parameters.
class SocialAnalytics {
public:
    virtual ~SocialAnalytics() = default;

    virtual bool isInitialized() const = 0;
    // onInitialized runs on the main thread once the SDK is up.
    virtual void initialize(std::function<void()> onInitialized) = 0;
    virtual void activateApp() = 0;
    virtual void logAppEvent(const std::string& name, std::optional<double> valueToSum,
                             const EventParameters& parameters) = 0;

    // The SDK of this run: the recording stand-in unless one was installed.
    static SocialAnalytics& shared();
    static void install(std::unique_ptr<SocialAnalytics> sdk);
};

}  // namespace engine::sdk
