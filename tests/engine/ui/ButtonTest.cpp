/*
 * Drives a button and a toggle by calling press and the pointer handlers directly, then runs
 * frames to let their tints and scale settle. The fixture wires the button to a component that
 * counts calls made by method name, while the tests add lambdas for the listeners made in code.
 * Comparing the two counts shows which kind ran, in what order, and which survives a removal. Time
 * scale is global, so the test that pauses it has to restore it.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"

using namespace engine;

namespace {

// Answers data-wired calls: "Count" counts, "DestroyButton" removes the button's object at once.
class DataTarget : public Component {
public:
    const char* typeName() const override { return "DataTarget"; }
    // Returns whether the name was known. "DestroyButton" destroys the victim while the click that
    // made the call is still running, which is the case one test is after.
    bool call(std::string_view method) override {
        if (method == "Count") {
            ++count;
            return true;
        }
        if (method == "DestroyButton") {
            world()->destroyImmediate(victim);
            return true;
        }
        return false;
    }
    int count = 0;
    // Not owned; a test has to set it before a "DestroyButton" call can arrive.
    GameObject* victim = nullptr;
};

}  // namespace

class ButtonTest : public UiTest {
protected:
    ButtonTest() {
        buttonObject = place("Play", nullptr, {0, 0}, {200, 80});
        image = buttonObject->addComponent<Image>();
        button = buttonObject->addComponent<Button>();
        target = world.createObject("Target")->addComponent<DataTarget>();
        // Each accepted press therefore adds one to target->count unless a test clears the data
        // calls.
        button->onClickData.calls.push_back({target->gameObject(), "Count"});
        frame();
    }

    GameObject* buttonObject;
    Image* image;
    Button* button;
    DataTarget* target;
};

TEST_F(ButtonTest, RemoveAllListenersKeepsTheDataWiredOnes) {
    int first = 0, second = 0;
    const int a = button->onClick.addListener([&] { ++first; });
    const int b = button->onClick.addListener([&] { ++second; });
    EXPECT_NE(a, b);

    EXPECT_TRUE(button->press());
    EXPECT_EQ(target->count, 1);
    EXPECT_EQ(first + second, 2);

    // Removal goes by the id that addListener returned. After this second press first is still 1,
    // while second and the data count are both 2.
    button->onClick.removeListener(a);
    button->press();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);

    // Rebinding as the game does it: clear the code listeners, add one.
    button->onClick.removeAllListeners();
    int rebound = 0;
    button->onClick.addListener([&] { ++rebound; });
    button->press();
    // Three presses in all, and the data-wired call ran on each; removeAllListeners touched only
    // the listeners added in code.
    EXPECT_EQ(target->count, 3);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(rebound, 1);
}

TEST_F(ButtonTest, ClicksNeedAnInteractableButton) {
    int clicks = 0;
    button->onClick.addListener([&] { ++clicks; });

    button->interactable = false;
    EXPECT_FALSE(button->press());
    button->interactable = true;

    // The group sits on the canvas object, not on the button, so this shows that a press also
    // heeds groups further up.
    auto* group = canvasObject->addComponent<CanvasGroup>();
    group->interactable = false;
    EXPECT_FALSE(button->press());
    group->interactable = true;

    buttonObject->setActive(false);
    EXPECT_FALSE(button->press());
    buttonObject->setActive(true);

    // None of the three refused presses reached a listener of either kind. The press that follows
    // shows that each block was lifted again.
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(target->count, 0);
    EXPECT_TRUE(button->press());
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, DisabledButtonsShowTheDisabledTint) {
    button->interactable = false;
    // The tint is checked after ten frames, which gives a gradual change time to arrive.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_NEAR(image->tint.a, button->disabledColor.a, 1e-3f);
    button->interactable = true;
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_NEAR(image->tint.a, 1.0f, 1e-3f);
}

TEST_F(ButtonTest, ADataCallThatDestroysTheButtonEndsTheClick) {
    // Removes the fixture's "Count" call, so the destroying call is the only one wired.
    button->onClickData.calls.clear();
    button->onClickData.calls.push_back({target->gameObject(), "DestroyButton"});
    target->victim = buttonObject;
    int clicks = 0;
    button->onClick.addListener([&] { ++clicks; });
    // Data calls run before the code listeners, so the button is already gone when the lambda's
    // turn would come, and clicks stays 0. From here on button and image point to destroyed
    // objects and must not be used.
    button->press();
    EXPECT_EQ(clicks, 0);
    frame();
}

TEST_F(ButtonTest, PressPunchesTheScaleEvenWhilePaused) {
    // With a time scale of 0 scaled time stands still, so the scale and tint can only move if they
    // run on unscaled time.
    Time::setTimeScale(0.0f);
    auto* rt = buttonObject->getComponent<RectTransform>();
    button->onPointerEnter({});
    button->onPointerDown({});
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_NEAR(rt->effectScale, button->pressedScale, 0.02f);
    EXPECT_NEAR(image->tint.r, button->pressedColor.r, 0.02f);

    button->onPointerUp({});
    float highest = 0;
    for (int i = 0; i < 40; ++i) {
        frame();
        // The peak has to be recorded on the way, because the overshoot is gone once the scale has
        // settled at 1.
        highest = std::max(highest, rt->effectScale);
    }
    EXPECT_GT(highest, 1.0f);  // springs past its size on release
    EXPECT_FLOAT_EQ(rt->effectScale, 1.0f);
    // The scale is static and would leave later tests paused.
    Time::setTimeScale(1.0f);
}

TEST_F(ButtonTest, TogglesFlipAndReportTheirValue) {
    GameObject* toggleObject = place("Sound", nullptr, {0, -200}, {120, 60});
    toggleObject->addComponent<Image>();
    GameObject* check = place("Check", toggleObject, {0, 0}, {40, 40});
    auto* checkImage = check->addComponent<Image>();
    GameObject* knob = place("Knob", toggleObject, {-30, 0}, {50, 50});
    auto* toggle = toggleObject->addComponent<Toggle>();
    toggle->graphic = checkImage;
    toggle->knob = knob->getComponent<RectTransform>();
    toggle->knobOffPosition = {-30, 0};
    toggle->knobOnPosition = {30, 0};
    toggle->onValueChangedData.calls.push_back({target->gameObject(), "Count"});
    std::vector<bool> reports;
    toggle->onValueChanged.addListener([&](bool on) { reports.push_back(on); });
    frame();
    EXPECT_TRUE(toggle->isOn());

    toggle->onPointerClick({});
    EXPECT_FALSE(toggle->isOn());
    // Twelve frames let the change to off finish: the check mark is fully transparent and the knob
    // rests at its off position, x = -30.
    for (int i = 0; i < 12; ++i) frame();
    EXPECT_FLOAT_EQ(checkImage->tint.a, 0.0f);
    EXPECT_FLOAT_EQ(knob->getComponent<RectTransform>()->anchoredPosition.x, -30.0f);

    toggle->setIsOn(false);  // no change, no report
    toggle->setIsOnWithoutNotify(true);
    toggle->interactable = false;
    toggle->onPointerClick({});
    EXPECT_TRUE(toggle->isOn());
    // Only the first click reported. Setting off to off changes nothing, setIsOnWithoutNotify
    // turns it on silently, and the last click is ignored because the toggle is not interactable.
    // That leaves one false in the list and one data call.
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_EQ(target->count, 1);
}
