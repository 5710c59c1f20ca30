#include "engine/sdk/ConsentRegion.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace engine::sdk {

namespace {

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

namespace {

// Zones of the EEA and the UK outside "Europe/": the Atlantic islands, Cyprus, Ceuta, Svalbard, the
// outermost regions of the EU, and the old single names of European zones.
constexpr std::string_view CONSENT_ZONES[] = {
    "Atlantic/Azores",  "Atlantic/Canary",    "Atlantic/Faroe",     "Atlantic/Jan_Mayen", "Atlantic/Madeira",
    "Atlantic/Reykjavik", "Arctic/Longyearbyen", "Asia/Famagusta",   "Asia/Nicosia",       "Africa/Ceuta",
    "America/Cayenne",  "America/Guadeloupe", "America/Marigot",    "America/Martinique", "Indian/Mayotte",
    "Indian/Reunion",   "CET",                "EET",                "MET",                "WET",
    "Eire",             "GB",                 "GB-Eire",            "Iceland",            "Poland",
    "Portugal",
};

// Areas of the zone database that lie wholly or mostly outside it.
constexpr std::string_view OTHER_AREAS[] = {
    "Africa/", "America/", "Antarctica/", "Arctic/", "Asia/", "Atlantic/", "Australia/", "Brazil/",
    "Canada/", "Chile/",   "Indian/",     "Mexico/", "Pacific/", "US/",
};

}  // namespace

ConsentDialogState consentDialogStateForTimeZone(std::string_view timeZone) {
    if (timeZone.starts_with("Europe/")) return ConsentDialogState::Applies;
    for (std::string_view zone : CONSENT_ZONES)
        if (timeZone == zone) return ConsentDialogState::Applies;
    for (std::string_view area : OTHER_AREAS)
        if (timeZone.starts_with(area) && timeZone.size() > area.size()) return ConsentDialogState::DoesNotApply;
    // "UTC", "Etc/GMT+1", nothing at all: no telling where the player is.
    return ConsentDialogState::Unknown;
}

ConsentDialogState consentDialogStateFor(std::string_view consentRegion) {
    if (consentRegion == "eu") return ConsentDialogState::Applies;
    if (consentRegion == "other") return ConsentDialogState::DoesNotApply;
    if (consentRegion == "unknown") return ConsentDialogState::Unknown;
    return consentDialogStateForTimeZone(systemTimeZone());
}

std::string systemTimeZone() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string_view name(tz);
        if (name.front() == ':') name.remove_prefix(1);  // ":Europe/Paris" names a zone file too
        return trimmed(name);
    }
    if (std::ifstream file("/etc/timezone"); file) {
        std::string line;
        if (std::getline(file, line) && !trimmed(line).empty()) return trimmed(line);
    }
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink("/etc/localtime", ec);
    if (!ec) {
        const std::string path = target.string();
        const auto at = path.find("zoneinfo/");
        if (at != std::string::npos) return path.substr(at + 9);
    }
    return {};
}

}  // namespace engine::sdk
