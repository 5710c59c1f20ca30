#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Input.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

// A world with one 540 x 960 canvas on a 540 x 960 screen, and a way to place UI objects in it.
class UiTest : public ::testing::Test {
protected:
    UiTest() {
        engine::Time::reset();
        engine::Time::useVirtualClock(true);
        engine::Input::reset();
        engine::Screen::set(540, 960, 160.0f);
        canvasObject = world.createObject("Canvas");
        canvas = canvasObject->addComponent<engine::Canvas>();
    }
    ~UiTest() override {
        engine::Input::reset();
        engine::Screen::set(540, 960, 160.0f);
    }

    // A UI object pinned by its pivot (the centre unless told) at `position` from the parent's centre.
    engine::GameObject* place(const std::string& name, engine::GameObject* parent, engine::Vec2 position, engine::Vec2 size,
                              engine::Vec2 anchor = engine::Vec2(0.5f), engine::Vec2 pivot = engine::Vec2(0.5f)) {
        engine::GameObject* g = world.createObject(name, (parent ? parent : canvasObject)->transform());
        auto* rt = g->addComponent<engine::RectTransform>();
        rt->anchorMin = rt->anchorMax = anchor;
        rt->pivot = pivot;
        rt->anchoredPosition = position;
        rt->sizeDelta = size;
        return g;
    }

    // One frame of the world; the pointer's down and up edges last for that frame.
    void frame(float dt = 1.0f / 60.0f) {
        world.tick(dt);
        engine::Input::beginFrame();
    }
    void press(engine::Vec2 at) { engine::Input::feedPointerButton(at, true); }
    void release(engine::Vec2 at) { engine::Input::feedPointerButton(at, false); }
    void tap(engine::Vec2 at) {
        press(at);
        frame();
        release(at);
        frame();
    }

    engine::World world;
    engine::GameObject* canvasObject = nullptr;
    engine::Canvas* canvas = nullptr;
};
