#pragma once
#include <string>

#include "engine/core/Component.h"

// A short line of text (on this object or a child) that pops in, stays a moment and fades away: praise at a star, the level's name
// as it begins. On unscaled time, so it plays while the game waits.
class PopLine : public engine::Component {
public:
    const char* typeName() const override { return "PopLine"; }

    float holdSeconds = 1.0f;

    void show(const std::string& text);
    void hide();
    bool showing() const;
    const std::string& text() const;

protected:
    void update() override;

private:
    float left_ = 0.0f;
    bool fading_ = false;
};
