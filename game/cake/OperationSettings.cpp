/*
 * Binds the phase's tool parameters to asset fields by name, so a saved value is matched through
 * the string here, not through the order of members.
 */
#include "game/cake/OperationSettings.h"

#include "engine/core/Reflect.h"

void OperationSettings::reflect(engine::Reflector& r) {
    r.asset("icingSettings", icingSettings);
    r.value("flatteningRate", flatteningRate);
    r.value("brushRadius", brushRadius);
    r.value("extrusion", extrusion);
    r.value("defaultTunnelHeight", defaultTunnelHeight);
    r.value("defaultRadMult", defaultRadMult);
    r.value("primaryInnerRad", primaryInnerRad);
    r.value("secondaryInnerRad", secondaryInnerRad);
    r.value("strandWidth", strandWidth);
}
