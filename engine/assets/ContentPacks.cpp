/*
 * Asks the page's pack loader, through small JavaScript functions, whether a resource's pack has
 * arrived; without Emscripten it answers at once that it has.
 */
#include "engine/assets/ContentPacks.h"

#include <string>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's pack loader (web/index.html); 0 present, 1 loading, 2 failed.
EM_JS(int, frosting_pack_state, (const char* path), { return Module.frostingPacks.state(UTF8ToString(path)); });
EM_JS(void, frosting_pack_request, (const char* path), { Module.frostingPacks.request(UTF8ToString(path)); });
EM_JS(float, frosting_pack_progress, (const char* path), { return Module.frostingPacks.progress(UTF8ToString(path)); });
#endif

namespace engine {

#ifdef __EMSCRIPTEN__
ContentPacks::State ContentPacks::state(std::string_view resourcePath) {
    // The cast relies on State listing Present, Loading and Failed in the order of the page's 0, 1
    // and 2. The string copy supplies the closing zero that a string_view doesn't promise.
    return static_cast<State>(frosting_pack_state(std::string(resourcePath).c_str()));
}
void ContentPacks::request(std::string_view resourcePath) { frosting_pack_request(std::string(resourcePath).c_str()); }
float ContentPacks::progress(std::string_view resourcePath) {
    return frosting_pack_progress(std::string(resourcePath).c_str());
}
#else
ContentPacks::State ContentPacks::state(std::string_view) { return State::Present; }
void ContentPacks::request(std::string_view) {}
float ContentPacks::progress(std::string_view) { return 1.0f; }
#endif

}  // namespace engine
