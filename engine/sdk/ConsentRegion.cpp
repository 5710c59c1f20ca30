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

ConsentDialogState consentDialogStateForTimeZone(std::string_view timeZone) {
    return timeZone.starts_with("Europe/") ? ConsentDialogState::Applies : ConsentDialogState::DoesNotApply;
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
