/*
 * Checks how the picker's row of colour buttons follows the cake that buildCake sets up, and how
 * colour aid reaches both the swatches and the icing materials. The fixture wires a picker with
 * four buttons before a cake exists; each test then builds a cake with its own colours and reads
 * the outcome from the picker and from IcePicker's static channel and material. The picked channel
 * and colourAid::_enabled are static and outlive a test, so the fixture clears the latter before
 * and after each one.
 */
#include <gtest/gtest.h>

#include "CakeFixture.h"
#include "engine/ui/Button.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiArt.h"
#include "game/cake/ColourAid.h"

using namespace cakefixture;
using engine::Color;

namespace {

struct IcePickerTest : CakeTest {
    void SetUp() override {
        CakeTest::SetUp();
        row = world.createObject("picker row");
        // The picker is filled in between beginConstruction and endConstruction, so its row,
        // buttons, images and marker are all in place when construction ends.
        world.beginConstruction();
        engine::GameObject* g = world.createObject("picker");
        picker = g->addComponent<IcePicker>();
        picker->moduleObject = row;
        for (int i = 0; i < 4; ++i) {
            engine::GameObject* b = world.createObject("colour " + std::to_string(i), row->transform());
            picker->buttons.push_back(b->addComponent<engine::Button>());
            picker->buttonImages.push_back(b->addComponent<engine::Image>());
            engine::GameObject* marks = world.createObject("pattern " + std::to_string(i), b->transform());
            picker->patternImages.push_back(marks->addComponent<engine::Image>());
            marks->setActive(false);
        }
        picker->marker = world.createObject("marker")->transform();
        world.endConstruction();
        engine::PreferenceStore::installShared(engine::PreferenceStore::openInMemory());
        // Cleared after the empty in-memory store goes in, so that the next read of the setting
        // comes from this store and not from a value cached by an earlier test.
        colourAid::_enabled.reset();
    }
    void TearDown() override {
        colourAid::_enabled.reset();
        engine::PreferenceStore::installShared(nullptr);
        CakeTest::TearDown();
    }
    engine::GameObject* row = nullptr;
    IcePicker* picker = nullptr;
};

}  // namespace

TEST_F(IcePickerTest, OneColourHidesTheRowAndChoosesIt) {
    // Starts on an index that a one-colour cake does not have, so the 0 expected below shows that
    // building the cake made the choice.
    IcePicker::currentChannelIndex = 2;
    buildCake(world, {.cols = {Color(1, 0, 0, 1)}});
    EXPECT_FALSE(row->activeSelf());
    EXPECT_EQ(IcePicker::currentChannelIndex, 0);
    ASSERT_TRUE(IcePicker::currentMat());
    EXPECT_EQ(IcePicker::currentMat()->color(), Color(1, 0, 0, 1));
}

TEST_F(IcePickerTest, ShowsOneTintedButtonPerColourAndPicksByButton) {
    const std::vector<Color> cols{Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
    Cake cake = buildCake(world, {.cols = cols});
    EXPECT_TRUE(row->activeSelf());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(picker->buttons[i]->gameObject()->activeSelf(), i < 3) << "button " << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(picker->buttonImages[i]->color, cols[i]);
    // No button has been pressed yet: the marker starts on the first colour.
    EXPECT_EQ(picker->marker->parent(), picker->buttons[0]->transform());
    picker->buttons[2]->press();
    EXPECT_EQ(IcePicker::currentChannel(), ColChannel::B);
    EXPECT_EQ(picker->marker->parent(), picker->buttons[2]->transform());
    EXPECT_EQ(IcePicker::currentMat(), cake.icing->mats[2]);

    cake.manager->MoveToNextPhase();  // flattening
    EXPECT_EQ(IcePicker::currentMat(), nullptr);
    EXPECT_EQ(IcePicker::currentChannel(), ColChannel::B) << "the choice is kept";
    EXPECT_FALSE(row->activeSelf());
}

TEST_F(IcePickerTest, ColourAidIsStoredAndPutsEachColoursPatternOnItsSwatch) {
    // The first colour is light and the second dark, so markColour has to go both ways below:
    // under 1 in red for the first, over 0.3 for the second.
    const std::vector<Color> cols{Color(1, 0.9f, 0.9f, 1), Color(0.3f, 0.1f, 0.1f, 1), Color(0.5f, 0.8f, 0.2f, 1)};
    Cake cake = buildCake(world, {.cols = cols});
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(picker->patternImages[i]->gameObject()->activeSelf()) << "off by default";

    colourAid::setEnabled(true);  // from the settings window, while the row shows
    frame();
    EXPECT_EQ(world.shaderGlobal(colourAid::SHADER_GLOBAL), 1.0f) << "the cake shaders draw the patterns";
    for (int i = 0; i < 3; ++i) {
        const engine::Image& marks = *picker->patternImages[i];
        EXPECT_TRUE(marks.gameObject()->activeSelf());
        EXPECT_EQ(marks.sprite, engine::UiArt::pattern(i));
        EXPECT_EQ(marks.color, colourAid::markColour(cols[i]));
        // Strands of colour i are drawn with the same pattern.
        EXPECT_EQ(cake.icing->mats[i]->getFloat(colourAid::PATTERN_PROPERTY), static_cast<float>(i + 1));
    }
    EXPECT_LT(colourAid::markColour(cols[0]).r, cols[0].r) << "darker marks on a light cream";
    EXPECT_GT(colourAid::markColour(cols[1]).r, cols[1].r) << "lighter marks on a dark cream";

    colourAid::_enabled.reset();  // a later start reads the stored choice
    EXPECT_TRUE(colourAid::enabled());
    colourAid::setEnabled(false);
    frame();
    EXPECT_FALSE(picker->patternImages[0]->gameObject()->activeSelf());
    EXPECT_EQ(world.shaderGlobal(colourAid::SHADER_GLOBAL), 0.0f);
}
