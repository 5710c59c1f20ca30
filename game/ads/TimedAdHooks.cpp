/*
 * Hands out the installed hooks, or one shared default object while none are installed.
 */
#include "game/ads/TimedAdHooks.h"

namespace Quenmark::Ad {

namespace {
TimedAdHooks defaults;
TimedAdHooks* installed = nullptr;
}  // namespace

void TimedAdHooks::install(TimedAdHooks* hooks) { installed = hooks; }
TimedAdHooks& TimedAdHooks::get() { return installed ? *installed : defaults; }

}  // namespace Quenmark::Ad
