/*
 * Turns JSON settings into an SdkConfig, starting from the struct's defaults and overwriting only
 * the fields the text supplies properly. load() reads the file and hands its text to parse(),
 * which passes each key to the read overload matching the field's type. Problems are logged and
 * never stop the run: a bad entry costs only that entry, while an unreadable file or a document
 * that is not an object gives the full set of defaults.
 */
#include "engine/sdk/SdkConfig.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/SmallFile.h"

namespace engine::sdk {

namespace {

using nlohmann::json;

// A missing key is normal and keeps the default silently; only a key of the wrong type is
// reported. Integers count as numbers too, so 2 and 2.0 are both accepted.
void read(const json& doc, const char* key, float& field) {
    auto it = doc.find(key);
    if (it == doc.end()) return;
    if (it->is_number()) field = it->get<float>();
    else Log::error(std::string("SDK config: \"") + key + "\" is not a number; keeping the default");
}

void read(const json& doc, const char* key, std::string& field) {
    auto it = doc.find(key);
    if (it == doc.end()) return;
    if (it->is_string()) field = it->get<std::string>();
    else Log::error(std::string("SDK config: \"") + key + "\" is not a text; keeping the default");
}

// The list is taken whole or not at all: ["a", 5] is rejected rather than cut down to "a". Entries
// are gathered in a local list first, so the default survives a failure half-way.
void read(const json& doc, const char* key, std::vector<std::string>& field) {
    auto it = doc.find(key);
    if (it == doc.end()) return;
    std::vector<std::string> texts;
    if (it->is_array()) {
        for (const json& entry : *it) {
            if (!entry.is_string()) {
                texts.clear();
                break;
            }
            texts.push_back(entry.get<std::string>());
        }
    }
    // An empty list stands for three cases here: not an array, an entry that is not a text, and an
    // array with nothing in it. All keep the default, so a file cannot set a list to empty.
    if (texts.empty()) Log::error(std::string("SDK config: \"") + key + "\" is not a list of texts; keeping the default");
    else field = std::move(texts);
}

// Remote variables are text on the server; a number in the file is taken as its text.
void readVariables(const json& doc, std::map<std::string, std::string>& field) {
    auto it = doc.find("remoteVariables");
    if (it == doc.end()) return;
    if (!it->is_object()) {
        Log::error("SDK config: \"remoteVariables\" is not an object; keeping the default");
        return;
    }
    // Entries are merged into the defaults: a name already present is overwritten, and names the
    // file leaves out keep their values. Whole numbers and fractions are converted separately, so
    // 5 becomes "5" and 1.5 becomes "1.5"; true, null, lists and objects are reported and skipped.
    for (const auto& [name, value] : it->items()) {
        if (value.is_string()) field[name] = value.get<std::string>();
        else if (value.is_number_integer()) field[name] = std::to_string(value.get<long long>());
        else if (value.is_number()) field[name] = value.dump();
        else Log::error("SDK config: remote variable \"" + name + "\" is neither a text nor a number; left out");
    }
}

}  // namespace

SdkConfig SdkConfig::parse(const std::string& jsonText, const std::string& origin) {
    SdkConfig config;
    // The last argument turns exceptions off, so malformed text comes back as a discarded value,
    // which the next check catches together with valid JSON that is not an object, such as a bare
    // list.
    const json doc = json::parse(jsonText, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        Log::error(origin + " is not a JSON object; using the defaults");
        return config;
    }
    // The type of each field selects the overload and with it the type the JSON value must have. A
    // new setting needs its own line here, or its key in the file is ignored without a message.
    read(doc, "consentRegion", config.consentRegion);
    read(doc, "initDelaySeconds", config.initDelaySeconds);
    read(doc, "sdkKey", config.sdkKey);
    read(doc, "interstitialAdUnitId", config.interstitialAdUnitId);
    read(doc, "rewardedAdUnitId", config.rewardedAdUnitId);
    read(doc, "bannerAdUnitId", config.bannerAdUnitId);
    read(doc, "interstitialLatencySeconds", config.interstitialLatencySeconds);
    read(doc, "interstitialFillRate", config.interstitialFillRate);
    read(doc, "interstitialFailureRate", config.interstitialFailureRate);
    read(doc, "interstitialDisplayFailureRate", config.interstitialDisplayFailureRate);
    read(doc, "interstitialLateDisplayRate", config.interstitialLateDisplayRate);
    read(doc, "interstitialNoDisplayRate", config.interstitialNoDisplayRate);
    read(doc, "rewardedLatencySeconds", config.rewardedLatencySeconds);
    read(doc, "rewardedFillRate", config.rewardedFillRate);
    read(doc, "rewardedFailureRate", config.rewardedFailureRate);
    read(doc, "rewardedDisplayFailureRate", config.rewardedDisplayFailureRate);
    read(doc, "rewardedLateRewardRate", config.rewardedLateRewardRate);
    read(doc, "rewardedNoRewardRate", config.rewardedNoRewardRate);
    readVariables(doc, config.remoteVariables);
    read(doc, "analyticsInitDelaySeconds", config.analyticsInitDelaySeconds);
    read(doc, "attributionInitDelaySeconds", config.attributionInitDelaySeconds);
    read(doc, "attributionDevKey", config.attributionDevKey);
    read(doc, "appId", config.appId);
    read(doc, "houseAdTexts", config.houseAdTexts);
    read(doc, "crossPromoText", config.crossPromoText);
    // Runs after the reads because it judges the final value. Empty is accepted as the request to
    // decide from the time zone, and an unknown word is turned into it. The comparison is exact,
    // so "EU" is reported and cleared.
    if (!config.consentRegion.empty() && config.consentRegion != "eu" && config.consentRegion != "other" &&
        config.consentRegion != "unknown") {
        Log::error("SDK config: consentRegion \"" + config.consentRegion +
                   "\" is not eu, other or unknown; deciding from the time zone");
        config.consentRegion.clear();
    }
    return config;
}

// A file that cannot be read is not fatal: the reason is logged and a default-constructed config
// is returned, so callers need no failure path. The path goes into the origin text so that a parse
// error names the file.
SdkConfig SdkConfig::load(const std::string& path) {
    std::string problem;
    const std::optional<std::string> text = readSmallFile(path, problem);
    if (!text) {
        Log::error("SDK config " + escapedForLog(path) + " " + problem + "; using the defaults");
        return {};
    }
    return parse(*text, "SDK config " + path);
}

}  // namespace engine::sdk
