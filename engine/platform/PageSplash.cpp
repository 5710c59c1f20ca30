/*
 * Reads how long the page's splash has been visible from a timestamp the page leaves in
 * Module.splashShownAt, converting milliseconds to seconds.
 */
#include "engine/platform/PageSplash.h"

#include "engine/core/Time.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {

float pageSplashSeconds() {
    if (Time::virtualClock()) return 0.0f;
#ifdef __EMSCRIPTEN__
    return static_cast<float>(EM_ASM_DOUBLE({
        return Module.splashShownAt === undefined ? 0 : (performance.now() - Module.splashShownAt) / 1000;
    }));
#else
    return 0.0f;
#endif
}

}  // namespace engine
