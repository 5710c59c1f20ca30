#pragma once
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Mesh.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

// A component with a field of every kind, so that fuzzed templates reach every reader path.
struct FuzzPart {
    float height = 0;
    std::vector<int> marks;
    void reflect(engine::Reflector& r) {
        r.value("height", height);
        r.list("marks", marks);
    }
};

class FuzzDecor : public engine::Component {
public:
    const char* typeName() const override { return "FuzzDecor"; }
    void reflect(engine::Reflector& r) override {
        r.value("b", b);
        r.value("i", i);
        r.value("f", f);
        r.value("s", s);
        r.value("v2", v2);
        r.value("v3", v3);
        r.value("v4", v4);
        r.value("q", q);
        r.record("part", part);
        r.list("parts", parts);
        r.list("floats", floats);
        r.reference("target", target);
        r.reference("pivot", pivot);
        r.list("others", others);
        r.asset("mesh", mesh);
        r.asset("prefab", prefab);
        r.value("onDone", onDone);
    }
    bool b = false;
    int i = 0;
    float f = 0;
    std::string s;
    engine::Vec2 v2{0.0f};
    engine::Vec3 v3{0.0f};
    engine::Vec4 v4{0.0f};
    engine::Quat q{1, 0, 0, 0};
    FuzzPart part;
    std::vector<FuzzPart> parts;
    std::vector<float> floats;
    engine::Ref<engine::GameObject> target;
    engine::Ref<engine::Transform> pivot;
    std::vector<engine::Ref<engine::Component>> others;
    std::shared_ptr<engine::Mesh> mesh;
    std::shared_ptr<engine::Template> prefab;
    engine::SceneEvent onDone;
};

// The set-up both template readers' fuzzers share: quiet log, virtual clock, FuzzDecor registered, and a
// resolver that hands out one mesh for paths that start with 'm'.
inline const engine::AssetResolver& templateFuzzResolver() {
    static const engine::AssetResolver resolver = [] {
        engine::Log::setEnabled(false);
        engine::Time::useVirtualClock(true);
        engine::ComponentRegistry::add<FuzzDecor>("FuzzDecor");
        const auto mesh = std::make_shared<engine::Mesh>();
        return engine::AssetResolver([mesh](std::string_view path, engine::AssetType type) -> std::shared_ptr<engine::Asset> {
            if (type == engine::AssetType::Mesh && !path.empty() && path[0] == 'm') return mesh;
            return nullptr;
        });
    }();
    return resolver;
}

// A template that loaded must instantiate and write out to text that loads again.
inline void checkLoadedTemplate(const engine::Template& t) {
    engine::World world;
    if (!t.instantiate(world)) std::abort();
    if (!engine::Template::parse(t.toJson(), templateFuzzResolver(), "fuzz again")) std::abort();
}
