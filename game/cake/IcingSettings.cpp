/*
 * Gives the reflector each strand limit under a key equal to its field name; a field added to the
 * class must be registered here too before the reflector can see it.
 */
#include "game/cake/IcingSettings.h"

#include "engine/core/Reflect.h"

void IcingSettings::reflect(engine::Reflector& r) {
    r.value("peelDivisionLength", peelDivisionLength);
    r.value("arcVertices", arcVertices);
    r.value("widthSmoothingLerpRate", widthSmoothingLerpRate);
    r.value("positionSmoothingLerpRate", positionSmoothingLerpRate);
    r.value("fiberCountCutOffLimit", fiberCountCutOffLimit);
    r.value("lengthCutOffLimit", lengthCutOffLimit);
    r.value("transitionLength", transitionLength);
    r.value("angleCutOffLimit", angleCutOffLimit);
    r.value("sustainRegainTime", sustainRegainTime);
}
