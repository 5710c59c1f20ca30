#pragma once
#include <string>
#include <string_view>

#include "engine/sdk/AdMediation.h"

namespace engine::sdk {

// The consent-dialog state the mediation stand-in reports: from the "consentRegion" setting ("eu" 1,
// "other" 2, "unknown" 0), or without one from the system's time zone: the zones of the EEA and the UK 1,
// other places 2, a zone that names no place (UTC, Etc/*, none) 0.
ConsentDialogState consentDialogStateFor(std::string_view consentRegion);
ConsentDialogState consentDialogStateForTimeZone(std::string_view timeZone);

// The system's time-zone name ("Europe/Berlin"): the TZ variable, else /etc/timezone, else the target of
// the /etc/localtime link; empty when none says.
std::string systemTimeZone();

}  // namespace engine::sdk
