// Templates in binary form: any bytes must give a template or an error line, never a crash; a
// template that loads must instantiate, and its text form must load again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "fuzz/FuzzComponent.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static const bool ready = [] {
        engine::Log::setEnabled(false);
        engine::Time::useVirtualClock(true);
        engine::ComponentRegistry::add<FuzzDecor>("FuzzDecor");
        return true;
    }();
    (void)ready;
    static const auto mesh = std::make_shared<engine::Mesh>();
    const engine::AssetResolver resolver = [](std::string_view path, engine::AssetType type) -> std::shared_ptr<engine::Asset> {
        if (type == engine::AssetType::Mesh && !path.empty() && path[0] == 'm') return mesh;
        return nullptr;
    };

    auto t = engine::Template::parseBinary({data, size}, resolver, "fuzz");
    if (!t) return 0;
    engine::World world;
    if (!t->instantiate(world)) std::abort();
    if (!engine::Template::parse(t->toJson(), resolver, "fuzz again")) std::abort();
    return 0;
}
