/*
 * Checks how the colour picker follows the current phase of a cake. The fixture builds a row of
 * four buttons, and buildCake then starts an icing phase whose colours decide what the row shows.
 * The chosen channel is static, so it outlives the phase and is reset by CakeTest between tests.
 */
#include <gtest/gtest.h>

#include "CakeFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

using namespace cakefixture;
using engine::Color;

namespace {

struct IcePickerTest : CakeTest {
    void SetUp() override {
        CakeTest::SetUp();
        row = world.createObject("picker row");
        world.beginConstruction();
        engine::GameObject* g = world.createObject("picker");
        picker = g->addComponent<IcePicker>();
        picker->moduleObject = row;
        // One button more than the three colours used below, so that hiding a spare one can be
        // seen.
        for (int i = 0; i < 4; ++i) {
            engine::GameObject* b = world.createObject("colour " + std::to_string(i), row->transform());
            picker->buttons.push_back(b->addComponent<engine::Button>());
            picker->buttonImages.push_back(b->addComponent<engine::Image>());
        }
        picker->marker = world.createObject("marker")->transform();
        world.endConstruction();
    }
    engine::GameObject* row = nullptr;
    IcePicker* picker = nullptr;
};

}  // namespace

TEST_F(IcePickerTest, OneColourHidesTheRowAndChoosesIt) {
    // Starts from a channel this cake does not have, so that the 0 below proves the choice was
    // reset.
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
    EXPECT_EQ(picker->marker->parent(), picker->buttons[0]->transform());
    picker->buttons[2]->press();
    EXPECT_EQ(IcePicker::currentChannel(), ColChannel::B);
    EXPECT_EQ(picker->marker->parent(), picker->buttons[2]->transform());
    EXPECT_EQ(IcePicker::currentMat(), cake.icing->mats[2]);

    cake.manager->MoveToNextPhase();  // flattening
    // Flattening has no icing material to offer, but the channel index is left as it was.
    EXPECT_EQ(IcePicker::currentMat(), nullptr);
    EXPECT_EQ(IcePicker::currentChannel(), ColChannel::B) << "the choice is kept";
    EXPECT_FALSE(row->activeSelf());
}
