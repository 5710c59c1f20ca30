/*
 * Checks how the SDK configuration is read from JSON, from a file or from a string. Values found
 * in the text are laid over the built-in defaults, and a bad value costs just its own field plus
 * an error line in the log. Expected defaults are mostly taken from a fresh SdkConfig, so changing
 * such a default does not break these tests.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/sdk/SdkConfig.h"
#include "engine/store/TempFolder.h"

using engine::Log;
using engine::LogLevel;
using engine::sdk::SdkConfig;

TEST(SdkConfigTest, ReadsEveryKindOfFieldAndKeepsNumbersOfRemoteVariablesAsText) {
    TempFolder folder;
    // The stream is a temporary that closes at the end of this statement, so the text is fully
    // written before load() reads it.
    std::ofstream(folder / "sdk.json") << R"({
        "consentRegion": "eu", "initDelaySeconds": 0.25, "sdkKey": "k",
        "interstitialFillRate": 0.5, "rewardedNoRewardRate": 1,
        "remoteVariables": {"first_ad": 3, "ad_frequency": "45", "ratio": 0.5},
        "houseAdTexts": ["one", "two"], "appId": "com.example.cake"})";
    Log::Capture capture;
    const SdkConfig config = SdkConfig::load((folder / "sdk.json").string());
    EXPECT_EQ(capture.count(LogLevel::Error), 0);
    EXPECT_EQ(config.consentRegion, "eu");
    EXPECT_FLOAT_EQ(config.initDelaySeconds, 0.25f);
    EXPECT_EQ(config.sdkKey, "k");
    EXPECT_FLOAT_EQ(config.interstitialFillRate, 0.5f);
    // The file has the integer 1 here; a float field accepts it.
    EXPECT_FLOAT_EQ(config.rewardedNoRewardRate, 1.0f);
    // Remote variables are kept as strings, so the JSON number 3 becomes "3" and 0.5 becomes
    // "0.5".
    EXPECT_EQ(config.remoteVariables.at("first_ad"), "3");
    EXPECT_EQ(config.remoteVariables.at("ad_frequency"), "45");
    EXPECT_EQ(config.remoteVariables.at("ratio"), "0.5");
    EXPECT_EQ(config.houseAdTexts, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(config.appId, "com.example.cake");
    EXPECT_EQ(config.bannerAdUnitId, SdkConfig{}.bannerAdUnitId) << "absent keys keep their defaults";
}

TEST(SdkConfigTest, ARemoteVariableOfTheFileReplacesOnlyItsOwnDefault) {
    const SdkConfig config = SdkConfig::parse(R"({"remoteVariables": {"first_ad": "2"}})");
    EXPECT_EQ(config.remoteVariables.at("first_ad"), "2");
    // The maps are merged key by key: naming one variable does not drop the others.
    EXPECT_EQ(config.remoteVariables.at("ad_frequency"), SdkConfig{}.remoteVariables.at("ad_frequency"));
}

TEST(SdkConfigTest, DefaultsHaveTheFormsOfTheAccountValues) {
    const SdkConfig config;
    // Only the length and the alphabet of the defaults are fixed here, not their values.
    EXPECT_EQ(config.sdkKey.size(), 86u);
    EXPECT_EQ(config.sdkKey.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"),
              std::string::npos);
    for (const std::string& id : {config.interstitialAdUnitId, config.rewardedAdUnitId, config.bannerAdUnitId}) {
        EXPECT_EQ(id.size(), 16u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    }
    EXPECT_EQ(config.attributionDevKey.size(), 22u);
}

TEST(SdkConfigTest, BadInputGivesAnErrorLineAndDefaults) {
    struct Case {
        const char* text;
        float initDelay;
        std::string region;
    };
    // The first two texts have no usable object and give pure defaults. The third has a bad delay
    // but keeps its region "other"; the fourth keeps its delay of 2 although the region "mars" is
    // dropped. In the last, a wrong element type leaves the default texts and variables as they
    // were.
    const Case cases[] = {
        {"{ not json", 1.5f, ""},
        {"[1, 2]", 1.5f, ""},
        {R"({"initDelaySeconds": "soon", "consentRegion": "other"})", 1.5f, "other"},
        {R"({"initDelaySeconds": 2, "consentRegion": "mars"})", 2.0f, ""},
        {R"({"houseAdTexts": [1], "remoteVariables": {"first_ad": [1]}})", 1.5f, ""},
    };
    for (const Case& c : cases) {
        Log::Capture capture;
        const SdkConfig config = SdkConfig::parse(c.text);
        EXPECT_GE(capture.count(LogLevel::Error), 1) << c.text;
        EXPECT_FLOAT_EQ(config.initDelaySeconds, c.initDelay) << c.text;
        EXPECT_EQ(config.consentRegion, c.region) << c.text;
        EXPECT_EQ(config.houseAdTexts, SdkConfig{}.houseAdTexts) << c.text;
        EXPECT_EQ(config.remoteVariables, SdkConfig{}.remoteVariables) << c.text;
    }
    Log::Capture capture;
    SdkConfig::load("/nonexistent/sdk.json");
    // For a file that cannot be read, the log must name the path.
    EXPECT_TRUE(capture.contains("/nonexistent/sdk.json"));
}
