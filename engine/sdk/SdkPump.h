#pragma once
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine::sdk {

// Runs an SDK stand-in's per-frame work on the main thread, as a real SDK posts its callbacks there.
class SdkPump : public Component {
public:
    const char* typeName() const override { return "SdkPump"; }
    std::function<void()> tick;

protected:
    void update() override {
        if (tick) tick();
    }
};

// The scene object of one stand-in: made on demand in the current world, kept across scene changes,
// and removed with the stand-in.
class PumpObject {
public:
    explicit PumpObject(std::string name) : name_(std::move(name)) {}
    ~PumpObject();
    PumpObject(const PumpObject&) = delete;
    PumpObject& operator=(const PumpObject&) = delete;

    // Makes the object in the current world if it is not there; null when no world runs.
    GameObject* ensure(std::function<void()> tick);
    GameObject* object() const { return object_.get(); }

private:
    std::string name_;
    Ref<GameObject> object_;
};

}  // namespace engine::sdk
