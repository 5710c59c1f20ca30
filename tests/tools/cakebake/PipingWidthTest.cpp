// The piping settings the levels are made with: strands laid side by side, touching as they are drawn,
// leave no cream unmatched between them, and a gap the player can see costs match.
#include <cmath>

#include "../../game/cake/CakeFixture.h"
#include "game/cake/IcingBuilder.h"
#include "game/cake/IcingMaker.h"
#include "game/cake/OperationController.h"
#include "tools/cakebake/SharedAssets.h"

using namespace cakefixture;

namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;

struct PipingWidthTest : CakeTest {
    void SetUp() override {
        CakeTest::SetUp();
        settings = cakebake::SharedAssets(cakebake::Palette{}).piping();
        cake = buildCake(world, {.steps = 1, .spacing = 0.03f, .flattenPhase = false});
        cake.icing->operationSettings = settings;
        cake.icing->OnPhaseStart();  // again, with the content's settings
        cake.icing->setTargets(std::vector<Color>(cake.cream->vcolors.size(), Color(1, 0, 0, 0)));
    }
    // A strand round the front of the side at `height`, from -45 to 45 degrees.
    float pipeRing(float height) {
        float widest = 0.0f;
        for (float a = -45.0f; a <= 45.0f; a += 0.5f) {
            const Vec3 onSide(std::sin(a * kDegrees), height, -std::cos(a * kDegrees));
            const Vec3 from = onSide * Vec3(3.0f, 1.0f, 3.0f);
            engine::RaycastHit hit;
            EXPECT_TRUE(castAt(from, onSide, hit));
            OperationController::instance()->OnToolUpdate(hit, engine::Ray{from, engine::safeNormalize(onSide - from)}, true);
            if (const IcingBuilder* strand = OperationController::instance()->icingMaker().icingBuilder.get())
                for (const IcingFibers& ring : strand->fibers) widest = std::max(widest, ring.halfPeelWidth);
            frame();
        }
        IcingMaker::EndCurrentIcing("test");
        return widest;
    }
    // Share of the cream between the two lines, well inside the strands' ends, that matches.
    float matchedBetween(float low, float high) const {
        int inside = 0, matched = 0;
        for (size_t i = 0; i < cake.cream->vertices.size(); ++i) {
            const Vec3& v = cake.cream->vertices[i];
            const float angle = std::atan2(v.x, -v.z) / kDegrees;
            if (std::abs(angle) > 30.0f || v.y < low || v.y > high || std::hypot(v.x, v.z) < 0.9f) continue;
            ++inside;
            matched += cake.cream->vcolors[i].r >= 0.5f;
        }
        EXPECT_GT(inside, 100);
        return static_cast<float>(matched) / static_cast<float>(inside);
    }

    std::shared_ptr<OperationSettings> settings;
    Cake cake;
};

}  // namespace

TEST_F(PipingWidthTest, StrandsLaidTouchingCoverTheCreamBetweenThem) {
    ASSERT_GT(settings->strandWidth, 0.0f);
    const float width = settings->strandWidth;
    const float halfWidth = pipeRing(0.1f);
    EXPECT_NEAR(halfWidth, width * 0.5f, width * 0.5f * 0.051f) << "drawn as wide as the settings say";
    pipeRing(0.1f + width);
    EXPECT_EQ(matchedBetween(0.1f, 0.1f + width), 1.0f);
}

TEST_F(PipingWidthTest, AGapThePlayerCanSeeCostsMatch) {
    const float width = settings->strandWidth;
    const float gap = 0.04f;
    pipeRing(0.08f);
    pipeRing(0.08f + width + gap);
    EXPECT_LT(matchedBetween(0.08f, 0.08f + width + gap), 0.95f);
}
