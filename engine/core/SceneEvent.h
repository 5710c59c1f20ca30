#pragma once
#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class GameObject;

// An event wired in data: each call names a target object and a method that a component on it answers
// through Component::call. Used by buttons and animation events.
struct SceneEvent {
    struct Call {
        Ref<GameObject> target;
        std::string method;
    };
    std::vector<Call> calls;

    void invoke() const;
    bool empty() const { return calls.empty(); }
};

}  // namespace engine
