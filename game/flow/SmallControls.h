/*
 * Declares small components that hook up buttons when they wake or start, so their public
 * references must be filled in before that.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
}

// Opens and closes a panel with two buttons.
class EasyButtonMenuController : public engine::Component {
public:
    const char* typeName() const override { return "EasyButtonMenuController"; }
    engine::Ref<engine::Button> mainButton, cancelButton;
    engine::Ref<engine::GameObject> content;

protected:
    void awake() override;
};

// A button that opens a web address.
struct ButtonLinkUp {
    engine::Ref<engine::Button> button;
    std::string link;
    // Copies link into the listener, so a later change to link needs another Init.
    void Init();
};

class ButtonLinkConnector : public engine::Component {
public:
    const char* typeName() const override { return "ButtonLinkConnector"; }
    // Walked once, in start.
    std::vector<ButtonLinkUp> linkups;

protected:
    void start() override;
};
