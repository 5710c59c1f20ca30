/*
 * Runs a PhaseManager through made-up sequences of icing, flatten and drop phases, checking which
 * phase is current, which colliders are active, how layers are numbered and how the result is
 * scored. `level` builds a sequence whose manager starts as construction ends, and the tests step
 * it with MoveToNextPhase. Completion is observed through the installed level hooks and phase
 * changes through a subscription to the static edge event. Scores come from comparing a mesh's
 * vertex colours with the icing phase's targets.
 */
#include <gtest/gtest.h>

#include "CakeFixture.h"
#include "engine/core/Log.h"
#include "game/cake/PhaseController_Drop.h"

using namespace cakefixture;

namespace {

struct Recorder : LevelHooks {
    int completions = 0;
    void OnAllComplete() override { ++completions; }
};

struct PhaseManagerTest : CakeTest {
    void SetUp() override {
        CakeTest::SetUp();
        LevelHooks::install(&hooks);
    }
    void TearDown() override {
        // The event is static and outlives the fixture, while the subscribed lambda holds `this`.
        // Left subscribed, it would later call into a destroyed object.
        PhaseManager::onPhaseEdges.unsubscribe(edgeId);
        CakeTest::TearDown();
    }

    // A level of bare phases of the given kinds; each has its own collider object.
    PhaseManager* level(const std::vector<GamePhase>& kinds, const std::vector<bool>& enabled = {}) {
        // Everything up to endConstruction is wired before the manager starts. Call this once per
        // test: `phases` keeps growing, and `edgeId` remembers a single subscription.
        world.beginConstruction();
        engine::GameObject* root = world.createObject("level");
        auto* manager = root->addComponent<PhaseManager>();
        for (size_t i = 0; i < kinds.size(); ++i) {
            engine::GameObject* g = world.createObject("phase", root->transform());
            PhaseController* p = nullptr;
            if (kinds[i] == GamePhase::AddCream) p = g->addComponent<PhaseController_Icing>();
            else if (kinds[i] == GamePhase::Flatten) p = g->addComponent<PhaseController_Flattening>();
            else p = g->addComponent<PhaseController_Drop>();
            // Phases beyond the end of `enabled` stay switched on, so an empty list enables them
            // all.
            if (i < enabled.size() && !enabled[i]) p->setEnabled(false);
            auto* collider = world.createObject("collider", g->transform())->addComponent<engine::MeshCollider>();
            p->phaseCollider = collider;
            phases.push_back(p);
            manager->gamePhaseSequence.push_back(p);
        }
        // Subscribing has to come before endConstruction, because the manager starts there and its
        // first edge would otherwise be missed.
        edgeId = PhaseManager::onPhaseEdges.subscribe([this] { ++edges; });
        world.endConstruction();
        return manager;
    }
    bool colliderActive(int i) const { return phases[i]->phaseCollider->gameObject()->activeSelf(); }

    Recorder hooks;
    std::vector<PhaseController*> phases;
    int edges = 0;
    int edgeId = -1;
};

}  // namespace

TEST_F(PhaseManagerTest, DisabledPhasesStillCountTowardTheLayerNumbers) {
    using enum GamePhase;
    PhaseManager* m = level({AddCream, Flatten, DropPatty, AddCream, Flatten}, {false, true, true, true, true});
    // The disabled icing leaves the sequence but still opens layer 1, which the flatten and the
    // drop share. The second icing opens layer 2. Had the disabled one been skipped in the
    // numbering, the second layer would have been counted as the first.
    ASSERT_EQ(m->gamePhaseSequence.size(), 4u);
    EXPECT_EQ(phases[1]->phaseSetID, 1);
    EXPECT_EQ(phases[2]->phaseSetID, 1);
    EXPECT_EQ(phases[3]->phaseSetID, 2);
    EXPECT_EQ(phases[4]->phaseSetID, 2);
    EXPECT_EQ(PhaseManager::CurrentPhaseController(), phases[1]);
    EXPECT_EQ(PhaseManager::currentPhaseIndex, 0);
    EXPECT_EQ(edges, 1) << "the first start is an edge too";
    EXPECT_FALSE(colliderActive(0)) << "a switched-off phase's collider never blocks the tool";
}

TEST_F(PhaseManagerTest, EarlierFlattenCollidersStayActiveDuringALaterFlatten) {
    using enum GamePhase;
    PhaseManager* m = level({AddCream, Flatten, DropPatty, AddCream, Flatten});
    EXPECT_TRUE(colliderActive(0));
    EXPECT_FALSE(colliderActive(1));
    m->MoveToNextPhase();  // first flatten
    EXPECT_FALSE(colliderActive(0));
    EXPECT_TRUE(colliderActive(1));
    m->MoveToNextPhase();  // drop
    EXPECT_FALSE(colliderActive(1)) << "a drop phase hides it again";
    m->MoveToNextPhase();  // second icing
    EXPECT_FALSE(colliderActive(1));
    m->MoveToNextPhase();  // second flatten
    EXPECT_TRUE(colliderActive(1));
    EXPECT_TRUE(colliderActive(4));
    EXPECT_FALSE(colliderActive(3));
    EXPECT_EQ(phases[1]->phaseCollider->gameObject()->layer(), engine::Layers::nameToLayer("PaintLayer2"))
        << "a finished flatten layer is only a secondary surface";
    // One edge for the start and one for each of the four moves.
    EXPECT_EQ(edges, 5);
}

TEST_F(PhaseManagerTest, EndingTheLastPhaseCompletesTheLevelOnce) {
    engine::Time::setTimeScale(1.0f);
    PhaseManager* m = level({GamePhase::AddCream, GamePhase::Flatten});
    // These ticks add up to 0.5 + 0.5 + 0.4 = 1.4 seconds, all spent in the first phase. The total
    // reads 0 until the level is over.
    world.tick(1.5f / 3.0f);
    world.tick(1.5f / 3.0f);
    world.tick(0.4f);
    m->MoveToNextPhase();
    {
        engine::Log::Capture log;
        EXPECT_EQ(m->GetAllPhaseTotalTime(), 0);
        EXPECT_TRUE(log.contains("All game phases are not complete!"));
    }
    m->MoveToNextPhase();
    EXPECT_TRUE(PhaseManager::allPhaseOver);
    EXPECT_EQ(hooks.completions, 1);
    EXPECT_EQ(PhaseManager::CurrentPhaseController(), phases[1]) << "the last phase stays current";
    EXPECT_EQ(m->GetAllPhaseTotalTime(), 1) << "1.4 seconds, truncated";
    m->MoveToNextPhase();
    EXPECT_EQ(hooks.completions, 1);
    // The three edges are the start, the move to the flatten and the end of the last phase. The
    // extra call adds neither an edge nor a completion.
    EXPECT_EQ(edges, 3) << "nothing happens after the end";
}

TEST_F(PhaseManagerTest, ALevelWithoutPhasesIsOverAtOnce) {
    level({});
    EXPECT_TRUE(PhaseManager::allPhaseOver);
    EXPECT_EQ(hooks.completions, 1);
    EXPECT_EQ(PhaseManager::CurrentPhaseController(), nullptr);
}

TEST_F(PhaseManagerTest, StarsFollowTheIcingMatchWithInclusiveThresholds) {
    Cake cake = buildCake(world, {.steps = 1, .spacing = 0.1f});
    constexpr int n = 10000;
    cake.icing->setTargets(std::vector<engine::Color>(n, engine::Color(1, 0, 0, 0)));
    // With 10000 vertices, one vertex is worth 0.0001, so each pair of rows sits exactly on a
    // threshold and one vertex below it: 0.9 for three stars, 0.65 for two and 0.4 for one.
    const std::vector<std::pair<int, int>> table{{9000, 3}, {8999, 2}, {6500, 2}, {6499, 1}, {4000, 1}, {3999, 0}};
    for (const auto& [matching, stars] : table) {
        cake.cream->vcolors.assign(n, engine::Color(0.0f));
        std::fill_n(cake.cream->vcolors.begin(), matching, engine::Color(1, 0, 0, 0));
        cake.cream->colorsEdited();
        EXPECT_FLOAT_EQ(PhaseManager::GetStarProgress(), static_cast<float>(matching) / n);
        EXPECT_EQ(PhaseManager::GetProgressStarCount(), stars) << matching << " of " << n;
    }
    // Holds the last row's colours, 3999 matching. They are put back after the phase change, so
    // the flatten is scored on exactly the same paint.
    const std::vector<engine::Color> painted = cake.cream->vcolors;
    cake.manager->MoveToNextPhase();
    cake.cream->vcolors = painted;
    cake.cream->colorsEdited();
    EXPECT_FLOAT_EQ(PhaseManager::GetStarProgress(), 0.3999f) << "a flatten scores its icing phase";
    // The new level's manager takes over the static calls, and its sequence has no icing to score.
    level({GamePhase::DropPatty});
    EXPECT_EQ(PhaseManager::GetStarProgress(), 0.0f);
}

// Two piped layers (the first with 300 vertices, the second with 100) and, between them, a drop: the
// result is the whole cake's, each layer weighted by its vertices, and a pre-iced layer counts only
// when nothing was piped.
TEST_F(PhaseManagerTest, TheResultIsTheWholeCakesMatch) {
    using enum GamePhase;
    PhaseManager* m = level({AddCream, Flatten, DropPatty, AddCream, Flatten});
    // Gives an icing phase a mesh with the first `matching` vertices on target and links the
    // following phase to it. The phase at `icing + 1` must be a flatten, as the cast is unchecked.
    auto layer = [&](int icing, int vertices, int matching) {
        auto* p = static_cast<PhaseController_Icing*>(phases[icing]);
        auto* mesh = p->gameObject()->addComponent<MorfMesh>();
        mesh->vcolors.assign(vertices, engine::Color(0.0f));
        std::fill_n(mesh->vcolors.begin(), matching, engine::Color(1, 0, 0, 0));
        p->targetChoppedMesh = mesh;
        p->setTargets(std::vector<engine::Color>(vertices, engine::Color(1, 0, 0, 0)));
        static_cast<PhaseController_Flattening*>(phases[icing + 1])->icingPhaseRef = p;
    };
    layer(0, 300, 150);  // a ruined first layer: 50 %
    layer(3, 100, 100);  // a perfect second one
    EXPECT_FLOAT_EQ(PhaseManager::GetStarProgress(), 0.5f) << "while piping, the layer's own match";
    m->MoveToNextPhase();
    m->MoveToNextPhase();
    EXPECT_EQ(PhaseManager::phase(), DropPatty);
    // The second layer already matches fully, yet the result stays 150 / 300. A layer that has not
    // been reached does not count, or this would read 250 / 400 = 0.625.
    EXPECT_FLOAT_EQ(PhaseManager::GetStarProgress(), 0.5f) << "a drop shows the cake so far, not 0";
    m->MoveToNextPhase();
    EXPECT_FLOAT_EQ(PhaseManager::GetStarProgress(), 1.0f);
    m->MoveToNextPhase();
    m->MoveToNextPhase();
    ASSERT_TRUE(PhaseManager::allPhaseOver);
    EXPECT_FLOAT_EQ(PhaseManager::GetStarProgress(), (150.0f + 100.0f) / 400.0f);
    // 0.625 lies between 0.4 and 0.65, hence one star. A plain average of the two layers, 0.5 and
    // 1.0, would give 0.75 and two stars.
    EXPECT_EQ(PhaseManager::GetProgressStarCount(), 1) << "a perfect top tier does not hide a ruined bottom";

    phases[3]->setEnabled(false);  // as if the second layer came pre-iced
    EXPECT_FLOAT_EQ(PhaseManager::GetCakeMatch(), 0.5f) << "only piped layers count";
    phases[0]->setEnabled(false);
    EXPECT_FLOAT_EQ(PhaseManager::GetCakeMatch(), 0.625f) << "with nothing piped, the pre-iced layers do";
}

TEST_F(PhaseManagerTest, ALevelEndingOnADropKeepsTheCakesMatch) {
    using enum GamePhase;
    PhaseManager* m = level({AddCream, Flatten, DropPatty});
    auto* icing = static_cast<PhaseController_Icing*>(phases[0]);
    auto* mesh = icing->gameObject()->addComponent<MorfMesh>();
    mesh->vcolors.assign(10, engine::Color(1, 0, 0, 0));
    icing->targetChoppedMesh = mesh;
    icing->setTargets(std::vector<engine::Color>(10, engine::Color(1, 0, 0, 0)));
    // Three moves lead to the flatten, to the drop and past the end.
    for (int i = 0; i < 3; ++i) m->MoveToNextPhase();
    ASSERT_TRUE(PhaseManager::allPhaseOver);
    EXPECT_EQ(PhaseManager::GetProgressStarCount(), 3);
}
