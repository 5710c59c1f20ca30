/*
 * Allows analytics unless a stored consent or analytics value is 0; keys never written count as
 * allowed.
 */
#include "game/analytics/AnalyticsConsent.h"

#include "engine/store/PreferenceStore.h"

namespace Quenmark::Analytics {

bool AnalyticsAllowed() {
    const engine::PreferenceStore& store = engine::PreferenceStore::shared();
    return store.getInt("CONSENT_STATUS", -1) != 0 && store.getInt("ANALYTICS_ENABLED", 1) != 0;
}

}  // namespace Quenmark::Analytics
