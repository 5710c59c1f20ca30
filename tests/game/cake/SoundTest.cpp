/*
 * Checks how the tool sound picks its clip, sets its volume and keeps its two settings. Clip
 * choice depends on the current phase, the haptic setting and the screen's shape, while volume
 * depends on whether the tool is working and on the sound setting. Settings pass between the
 * toggles, static cached values and a shared preference store. The fixture therefore swaps in an
 * empty in-memory store and clears the caches together, and runs on a virtual clock so that volume
 * and clip time can be computed.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Input.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Toggle.h"
#include "game/cake/HapticSoundSource.h"
#include "game/cake/PhaseController.h"
#include "game/cake/PhaseManager.h"
#include "game/cake/ToolBehaviourController.h"

using namespace engine;

namespace {

constexpr float DT = 1.0f / 60.0f;

// A fresh install on a 9:16 phone, a level whose current phase can be switched, and the tool sound
// with six one-second clips.
struct SoundTest : ::testing::Test {
    void SetUp() override {
        Time::reset();
        Time::useVirtualClock(true);
        Input::reset();
        PreferenceStore::installShared(PreferenceStore::openInMemory());
        // The cached settings are static. Without clearing them, a value read in an earlier test
        // would hide the new, empty store.
        hapticSoundSource::_hapticEnabled.reset();
        hapticSoundSource::_soundEnabled.reset();
        ToolBehaviourController::successfullyInteracting = false;
        Screen::set(1080, 1920, 400);
        for (int i = 0; i < hapticSoundSource::CLIP_COUNT; ++i)
            clips.push_back(AudioClip::fromSamples(std::vector<float>(44100, 0.1f * static_cast<float>(i)), 1, 44100));
    }
    void TearDown() override {
        ToolBehaviourController::successfullyInteracting = false;
        PhaseManager::currentPhaseIndex = -1;
        Screen::set(540, 960, 160);
        Input::reset();
        PreferenceStore::installShared(nullptr);
    }

    void makeLevel(GamePhase phase) {
        current = world.createObject("phase")->addComponent<PhaseController>();
        current->phase = phase;
        auto* manager = world.createObject("level")->addComponent<PhaseManager>();
        manager->gamePhaseSequence = {current};
        // The index is set by hand, so the phase is current at once, and a test can change its
        // kind by writing `current->phase`.
        PhaseManager::currentPhaseIndex = 0;
    }

    void makeSound() {
        // The clips, volume limit and toggles are assigned inside the construction block, so that
        // the source finds them in place when it wakes.
        world.beginConstruction();
        GameObject* object = world.createObject("toolSound");
        audio = object->addComponent<AudioSource>();
        audio->setLoop(true);
        sound = object->addComponent<hapticSoundSource>();
        sound->audios = clips;
        sound->maxVolume = 0.8f;
        sound->hapticToggle = hapticToggle = world.createObject("haptic")->addComponent<Toggle>();
        sound->soundToggle = soundToggle = world.createObject("sound")->addComponent<Toggle>();
        world.endConstruction();
    }

    // Finds the assigned clip by identity, whether or not it is audible, and gives -1 when it is
    // none of the six.
    int playingClip() const {
        for (int i = 0; i < hapticSoundSource::CLIP_COUNT; ++i)
            if (audio->clip() == clips[static_cast<size_t>(i)]) return i;
        return -1;
    }

    void frame(bool press = false) {
        Input::beginFrame();
        if (press) Input::feedPointerButton({100, 100}, true);
        world.tick(DT);
    }

    World world;
    std::vector<std::shared_ptr<AudioClip>> clips;
    PhaseController* current = nullptr;
    AudioSource* audio = nullptr;
    hapticSoundSource* sound = nullptr;
    Toggle* hapticToggle = nullptr;
    Toggle* soundToggle = nullptr;
};

}  // namespace

TEST(SoundClipTableTest, PhaseHapticsAndScreenChooseTheClip) {
    struct Row {
        bool plaining, haptic, isiPad;
        int clip;
    };
    // All eight combinations. With haptics off the screen does not matter and the phase picks 2 or
    // 3. With haptics on a phone uses 0 or 1 and a tablet 4 or 5.
    const Row rows[] = {{false, false, false, 2}, {false, false, true, 2}, {false, true, false, 0},
                        {false, true, true, 4},   {true, false, false, 3}, {true, false, true, 3},
                        {true, true, false, 1},   {true, true, true, 5}};
    for (const Row& r : rows)
        EXPECT_EQ(hapticSoundSource::clipIndex(r.plaining, r.haptic, r.isiPad), r.clip)
            << r.plaining << r.haptic << r.isiPad;
}

TEST_F(SoundTest, TabletsAreWiderThanSevenTenths) {
    struct Case {
        int width, height;
        bool tablet;
    };
    // Width over height is 0.5625, 0.75 and exactly 0.7. The last case shows that the limit itself
    // is not yet a tablet.
    const Case cases[] = {{1080, 1920, false}, {1536, 2048, true}, {700, 1000, false}};
    for (const Case& c : cases) {
        Screen::set(c.width, c.height, 200);
        EXPECT_EQ(world.createObject("s")->addComponent<hapticSoundSource>()->isiPad(), c.tablet) << c.width;
    }
}

TEST_F(SoundTest, FreshInstallIsOnTogglesFollowTheStoreAndWriteOnlyChanges) {
    PreferenceStore::shared().setInt("SETTINGS_HAPTIC", 0);  // switched off in an earlier run
    EXPECT_TRUE(hapticSoundSource::soundEnabled());
    makeLevel(GamePhase::AddCream);
    makeSound();
    // Set against the stored state on purpose: the first frame has to bring the toggle back to on,
    // the value of a missing key.
    soundToggle->setIsOnWithoutNotify(false);
    frame();
    EXPECT_FALSE(hapticToggle->isOn());
    EXPECT_TRUE(soundToggle->isOn());
    EXPECT_FALSE(PreferenceStore::shared().hasKey("SETTINGS_sound")) << "setting the toggle writes nothing";
    EXPECT_EQ(playingClip(), 2);

    soundToggle->setIsOn(false);
    hapticToggle->setIsOn(true);
    EXPECT_FALSE(hapticSoundSource::soundEnabled());
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(PreferenceStore::shared().getInt("SETTINGS_sound", -1), 0);
    EXPECT_EQ(PreferenceStore::shared().getInt("SETTINGS_HAPTIC", -1), 1);
    frame();
    EXPECT_EQ(playingClip(), 0);

    // The toggle sits on an object of its own and survives, so changing it afterwards shows
    // whether the source's listener is gone.
    world.destroyImmediate(sound->gameObject());
    soundToggle->setIsOn(true);
    EXPECT_FALSE(hapticSoundSource::soundEnabled()) << "a destroyed source stops listening";
}

TEST_F(SoundTest, VolumeFollowsTheToolAndTheSoundSwitch) {
    makeLevel(GamePhase::AddCream);
    makeSound();
    frame();
    EXPECT_EQ(playingClip(), 0);
    EXPECT_TRUE(audio->isPlaying());
    EXPECT_FLOAT_EQ(audio->volume(), 0.0f);

    ToolBehaviourController::successfullyInteracting = true;
    for (int i = 0; i < 60; ++i) frame();
    // A frame closes 8/60 of the gap to the target. After 60 frames about 0.8 * 0.8667^60 =
    // 0.00015 is left, well inside the tolerance.
    EXPECT_NEAR(audio->volume(), 0.8f, 0.001f);

    hapticSoundSource::setSoundEnabled(false);
    const float before = audio->volume();
    for (int i = 0; i < 10; ++i) frame();
    // The tool still counts as working, so the fade comes from the switch alone. Ten frames leave
    // about 24 % of the volume, not silence at once.
    EXPECT_NEAR(audio->volume(), before * std::pow(1.0f - 8.0f / 60.0f, 10.0f), 1e-4f);

    current->phase = GamePhase::Flatten;
    frame();
    EXPECT_EQ(playingClip(), 1) << "the clip still follows the phase with sound off";
}

TEST_F(SoundTest, ClipSwitchesStartAtOnceAndEachTouchRestarts) {
    makeLevel(GamePhase::AddCream);
    makeSound();
    for (int i = 0; i < 30; ++i) frame();
    // Thirty frames are half a second, so the one-second clip has not looped and its time is
    // clearly past the start.
    EXPECT_GT(audio->time(), 0.4f);

    current->phase = GamePhase::Flatten;
    frame();
    EXPECT_EQ(playingClip(), 1);
    EXPECT_TRUE(audio->isPlaying());
    EXPECT_LT(audio->time(), 2.0f * DT);

    current->phase = GamePhase::AddCream;
    hapticSoundSource::setHapticEnabled(false);
    frame();
    EXPECT_EQ(playingClip(), 2);

    for (int i = 0; i < 30; ++i) frame();
    EXPECT_GT(audio->time(), 0.4f);
    // Phase and settings are unchanged here, so the press is the one reason for the clip to
    // restart.
    frame(true);
    EXPECT_LT(audio->time(), 2.0f * DT) << "a new touch starts the clip again";
}
