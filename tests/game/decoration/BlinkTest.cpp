/*
 * Checks the glow that swings between two colours, first as a plain function of time and then on
 * two renderers that begin with one shared material.
 */
#include <memory>

#include <gtest/gtest.h>

#include "engine/assets/Material.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/decoration/HDRColorBlink.h"

using namespace engine;

TEST(BlinkTest, TriangleWaveOverThePeriod) {
    struct Case {
        float time, weight;
    };
    // With a period of 2 the weight climbs to 1 at time 1 and is back at 0 at time 2, so 2.4 gives
    // 0.4.
    const Case cases[] = {{0, 0}, {0.5f, 0.5f}, {1, 1}, {1.5f, 0.5f}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {2.4f, 0.4f}};
    for (const Case& c : cases) EXPECT_NEAR(HDRColorBlink::blinkWeight(c.time, 2.0f), c.weight, 1e-5f) << c.time;
    EXPECT_NEAR(HDRColorBlink::blinkWeight(0.25f, 0.5f), 1.0f, 1e-5f);
}

TEST(BlinkTest, EachRendererGlowsThroughItsOwnMaterial) {
    Time::reset();
    Time::useVirtualClock(true);
    World world;
    auto shared = std::make_shared<Material>();
    GameObject* lamp = world.createObject("lamp");
    auto* a = lamp->addComponent<MeshRenderer>();
    auto* b = world.createObject("other")->addComponent<MeshRenderer>();
    a->setSharedMaterial(shared);
    b->setSharedMaterial(shared);
    auto* blink = lamp->addComponent<HDRColorBlink>();
    blink->renderers = {a, b};
    blink->highColor = Color(4, 2, 0, 1);
    blink->lowColor = Color(0, 0, 0, 1);

    world.tick(0.0f);  // game time 0: high
    EXPECT_EQ(a->material().getColor("_EmissionColor"), Color(4, 2, 0, 1));
    // Fifty ticks of 0.02 add up to one second. Weight 0 shows the high colour and weight 1 the
    // low one.
    for (int i = 0; i < 50; ++i) world.tick(0.02f);  // game time 1: low
    const Color low = b->material().getColor("_EmissionColor");
    EXPECT_NEAR(low.r, 0.0f, 0.01f);
    EXPECT_NEAR(low.g, 0.0f, 0.01f);
    // The renderer has swapped in a material of its own, so the glow cannot spread to other users
    // of the shared one.
    EXPECT_NE(a->sharedMaterial, shared);
    EXPECT_FALSE(shared->hasColor("_EmissionColor")) << "the shared material is left alone";
}
