#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

// Writes every pointer event it gets into a shared journal as "name:event".
class PointerLog : public Component, public PointerHandler {
public:
    explicit PointerLog(std::vector<std::string>* journal) : journal_(journal) {}
    const char* typeName() const override { return "PointerLog"; }
    void onPointerDown(const PointerEvent&) override { note("down"); }
    void onPointerUp(const PointerEvent&) override { note("up"); }
    void onPointerEnter(const PointerEvent&) override { note("enter"); }
    void onPointerExit(const PointerEvent&) override { note("exit"); }
    void onPointerClick(const PointerEvent&) override { note("click"); }

private:
    void note(const char* what) { journal_->push_back(name() + ":" + what); }
    std::vector<std::string>* journal_;
};

}  // namespace

class EventSystemTest : public UiTest {
protected:
    EventSystemTest() { world.createObject("EventSystem")->addComponent<EventSystem>(); }

    // A raycast-target image that logs its pointer events.
    GameObject* target(const std::string& name, GameObject* parent, Vec2 position, Vec2 size) {
        GameObject* g = place(name, parent, position, size);
        g->addComponent<Image>();
        g->addComponent<PointerLog>(&journal);
        return g;
    }

    std::vector<std::string> clicks() const {
        std::vector<std::string> out;
        for (const std::string& e : journal)
            if (e.ends_with(":click")) out.push_back(e);
        return out;
    }

    std::vector<std::string> journal;
    const Vec2 centre{270, 480};
};

TEST_F(EventSystemTest, TheTopmostTargetTakesTheClick) {
    GameObject* back = target("Back", nullptr, {0, 0}, {400, 400});
    target("BackChild", back, {0, 0}, {100, 100});
    target("Front", nullptr, {150, 0}, {200, 200});  // later sibling: above Back and its child

    tap(centre);  // only Back's child is here
    tap(centre + Vec2(150, 0));  // Front overlaps Back here
    tap(centre + Vec2(-150, 0));  // Back alone
    tap({5, 5});  // nothing
    EXPECT_EQ(clicks(), (std::vector<std::string>{"BackChild:click", "Front:click", "Back:click"}));

    // A canvas with a higher sort order is on top whatever the creation order.
    GameObject* overlay = world.createObject("Overlay");
    overlay->addComponent<Canvas>()->sortOrder = 5;
    canvas->sortOrder = 10;
    target("Popup", overlay, {0, 0}, {100, 100});
    journal.clear();
    tap(centre);
    EXPECT_EQ(clicks(), std::vector<std::string>{"BackChild:click"});
    canvas->sortOrder = 0;
    tap(centre);
    EXPECT_EQ(clicks(), (std::vector<std::string>{"BackChild:click", "Popup:click"}));
}

TEST_F(EventSystemTest, RaycastTargetsBlockWhatLiesBelow) {
    target("Button", nullptr, {0, 0}, {200, 200});
    GameObject* cover = place("Cover", nullptr, {0, 0}, {300, 300});
    auto* coverImage = cover->addComponent<Image>();

    tap(centre);
    EXPECT_TRUE(clicks().empty());  // the cover has no handler but still takes the pointer

    coverImage->raycastTarget = false;
    tap(centre);
    coverImage->raycastTarget = true;
    cover->addComponent<CanvasGroup>()->blocksRaycasts = false;
    tap(centre);
    cover->getComponent<CanvasGroup>()->blocksRaycasts = true;
    coverImage->setEnabled(false);
    place("Label", nullptr, {0, 0}, {300, 300})->addComponent<Text>()->text = "Hello";  // texts let it through
    tap(centre);
    EXPECT_EQ(clicks().size(), 3u);
}

TEST_F(EventSystemTest, EventsGoToTheNearestHandlerAbove) {
    GameObject* button = place("Play", nullptr, {0, 0}, {200, 100});
    button->addComponent<Image>();
    int clicked = 0;
    button->addComponent<Button>()->onClick.addListener([&] { ++clicked; });
    GameObject* icon = place("Icon", button, {0, 0}, {50, 50});
    icon->addComponent<Image>();
    frame();
    tap(centre);
    EXPECT_EQ(clicked, 1);
}

TEST_F(EventSystemTest, EnterExitAndClickFollowThePointer) {
    target("A", nullptr, {-100, 0}, {100, 100});
    target("B", nullptr, {100, 0}, {100, 100});
    const Vec2 a = centre + Vec2(-100, 0), b = centre + Vec2(100, 0);

    Input::feedPointerMove(a);
    frame();
    Input::feedPointerMove(a + Vec2(10, 10));
    frame();
    press(a);
    frame();
    Input::feedPointerMove(b);  // drag off A onto B: the release is no click
    frame();
    release(b);
    frame();
    Input::feedPointerMove({5, 5});
    frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"A:enter", "A:down", "A:exit", "B:enter", "A:up", "B:exit"}));

    // A handler that goes away while hovered and pressed gets nothing more, and nothing breaks.
    journal.clear();
    GameObject* c = target("C", nullptr, {0, 300}, {100, 100});
    press(centre + Vec2(0, 300));
    frame();
    world.destroyImmediate(c);
    release(centre + Vec2(0, 300));
    frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"C:enter", "C:down"}));
}

TEST_F(EventSystemTest, PointerOverUiFollowsWhereThePressBegan) {
    target("Bar", nullptr, {0, 400}, {540, 80});
    const Vec2 onBar{270, 880}, onScene{270, 300};

    Input::feedPointerMove(onBar);
    EXPECT_TRUE(EventSystem::pointerOverUi());
    Input::feedPointerMove(onScene);
    EXPECT_FALSE(EventSystem::pointerOverUi());

    // Pressed on the bar: the press belongs to the UI even when it slides onto the scene.
    press(onBar);
    EXPECT_TRUE(EventSystem::pointerOverUi());  // asked before the event system's update
    frame();
    Input::feedPointerMove(onScene);
    frame();
    EXPECT_TRUE(EventSystem::pointerOverUi());
    release(onScene);
    EXPECT_TRUE(EventSystem::pointerOverUi());
    frame();
    EXPECT_FALSE(EventSystem::pointerOverUi());

    // Pressed on the scene: piping that crosses under the bar stays with the game.
    press(onScene);
    frame();
    Input::feedPointerMove(onBar);
    frame();
    EXPECT_FALSE(EventSystem::pointerOverUi());
    release(onBar);
    frame();
}

TEST_F(EventSystemTest, TapByNameClicksNamedControls) {
    GameObject* play = place("PlayButton", nullptr, {0, 0}, {200, 80});
    play->addComponent<Image>();
    auto* button = play->addComponent<Button>();
    int clicks = 0;
    button->onClick.addListener([&] { ++clicks; });
    frame();

    Log::Capture log;
    EXPECT_TRUE(EventSystem::tapByName("PlayButton"));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(EventSystem::tapByName("NoSuchButton"));
    button->interactable = false;
    EXPECT_FALSE(EventSystem::tapByName("PlayButton"));
    play->setActive(false);
    button->interactable = true;
    EXPECT_FALSE(EventSystem::tapByName("PlayButton"));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(log.count(LogLevel::Warning), 3);
}

TEST_F(EventSystemTest, HitTestsOnPointerEventsOnly) {
    GameObject* a = target("A", nullptr, {0, 0}, {100, 100});
    a->setActive(false);
    Input::feedPointerMove(centre);
    frame();
    // A control that appears under a resting pointer is found by the next press, and clicked.
    a->setActive(true);
    frame();
    EXPECT_TRUE(journal.empty()) << "no hit test while the pointer rests";
    press(centre);
    frame();
    release(centre);
    frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"A:enter", "A:down", "A:up", "A:click"}));

    // A drag that began on the scene crosses the control without events; letting go on it is no click.
    journal.clear();
    const Vec2 scene = centre + Vec2(0, -300);
    Input::feedPointerMove(scene);
    frame();
    press(scene);
    frame();
    Input::feedPointerMove(centre);
    frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"A:exit"}));
    release(centre);
    frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"A:exit", "A:enter"}));
}
