#pragma once
#include "engine/core/Component.h"

namespace engine {

class World;

// Marks a window that holds the player's attention (a result, a question, an ad): while one is active,
// what lies behind it waits. Its shade takes the pointer; keys and pop-ups ask anyOpen.
class ModalWindow : public Component {
public:
    const char* typeName() const override { return "ModalWindow"; }

    static bool anyOpen(const World& world);
};

}  // namespace engine
