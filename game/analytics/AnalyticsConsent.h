#pragma once

namespace Quenmark::Analytics {

// Whether the player lets analytics be recorded: not once they declined in the consent window
// ("CONSENT_STATUS" 0), and not while the window's analytics switch is off ("ANALYTICS_ENABLED" 0).
// Read from the store each time, since the window may change either at any moment.
bool AnalyticsAllowed();

}  // namespace Quenmark::Analytics
