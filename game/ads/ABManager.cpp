/*
 * Keeps the A/B numbers in a map built on first use, each backed by a stored integer. AdController
 * offers remote values and game code reads them; the first number of 0 or more to be stored stays.
 */
#include "game/ads/ABManager.h"

#include <memory>

#include "engine/core/Log.h"
#include "game/analytics/AnalyticsAssistant.h"

namespace Quenmark::Ad {

namespace {
std::unique_ptr<std::map<ABtype, ABManager::HardAB>> settings;
}  // namespace

// Relies on the declaration order id, key, data: key reads the member id, since id_ is already
// moved from, and "first_ad" gives "AB_KEY_first_ad".
ABManager::HardAB::HardAB(std::string id_) : id(std::move(id_)), key("AB_KEY_" + id), data(key, -1) {}

int ABManager::HardAB::GetValue() {
    if (data.value() < 0) {
        data.setValue(0);
        Analytics::AnalyticsAssistant::LogABTesting(id, 0);
        engine::Log::info("AB value was set to default for key <" + id + ">");
    }
    return data.value();
}

void ABManager::HardAB::Assign_IfUnassigned(int i) {
    if (data.value() != -1) return;
    data.setValue(i);
    if (i != -1) Analytics::AnalyticsAssistant::LogABTesting(id, i);
}

std::map<ABtype, ABManager::HardAB>& ABManager::allSettings() {
    if (!settings) {
        settings = std::make_unique<std::map<ABtype, HardAB>>();
        settings->emplace(ABtype::First_Ad, HardAB("first_ad"));
        settings->emplace(ABtype::Ad_Frequency, HardAB("ad_frequency"));
    }
    return *settings;
}

int ABManager::GetValue(ABtype type) { return allSettings().at(type).GetValue(); }

// References taken from allSettings() earlier dangle after this.
void ABManager::Reload() { settings.reset(); }

}  // namespace Quenmark::Ad
