// The one-shot cue sounds as the game plays them: baked WAV files loaded by resource path, one source
// per cue, silent while the sound switch is off, and a button's press playing the tap.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/Resources.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/store/PreferenceStore.h"
#include "engine/store/TempFolder.h"
#include "engine/ui/Button.h"
#include "game/decoration/FeedbackSounds.h"
#include "game/decoration/HapticSoundSource.h"
#include "tools/cakebake/CueSounds.h"

namespace {

using Cue = FeedbackSounds::Cue;

// Writes the cue files into a temporary folder and makes it the resource root, so the sounds load
// by path as in the game. The store, the sound switch, the resource cache and the root are global
// state, which is why SetUp and TearDown both reset them.
class FeedbackSoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::registerAudioComponents();
        engine::Time::reset();
        engine::Time::useVirtualClock(true);
        engine::PreferenceStore::installShared(engine::PreferenceStore::openInMemory());
        // Emptied after the new store is in place, so a switch value remembered from an earlier
        // test does not carry over.
        hapticSoundSource::_soundEnabled.reset();
        // Clips cached under the same paths would otherwise come from an earlier test's folder.
        engine::Resources::clearCache();
        engine::Resources::setRoot(folder.path());
        std::filesystem::create_directories(folder / "Sounds");
        for (int i = 0; i < cakebake::CUE_COUNT; ++i) {
            const auto cue = static_cast<cakebake::Cue>(i);
            ASSERT_TRUE(cakebake::writeWav(folder / "Sounds" / (cakebake::cueName(cue) + ".wav"), cakebake::cueSound(cue)));
        }
        sounds = world.createObject("Sounds")->addComponent<FeedbackSounds>();
    }
    void TearDown() override {
        engine::Resources::clearCache();
        engine::Resources::setRoot("");
        hapticSoundSource::_soundEnabled.reset();
        engine::PreferenceStore::installShared(nullptr);
    }

    // The source that plays `cue`: the one whose clip came from the cue's file.
    engine::AudioSource* sourceOf(Cue cue) {
        // Relies on the cache handing out the same clip object for the same path, since the
        // sources are matched by pointer. A clip that fails to load matches no source, and the
        // result is null.
        const auto clip = engine::Resources::load<engine::AudioClip>(FeedbackSounds::clipPath(cue));
        for (auto* s : sounds->gameObject()->getComponents<engine::AudioSource>())
            if (clip && s->clip() == clip) return s;
        return nullptr;
    }
    int playing() {
        int n = 0;
        for (auto* s : sounds->gameObject()->getComponents<engine::AudioSource>()) n += s->isPlaying() ? 1 : 0;
        return n;
    }

    TempFolder folder;
    engine::World world;
    FeedbackSounds* sounds = nullptr;
};

TEST_F(FeedbackSoundsTest, EachCuePlaysItsOwnBakedClipAndNothingWhileTheSoundIsOff) {
    engine::Log::Capture log;
    sounds->loadClips();
    EXPECT_FALSE(log.contains("Sound missing"));
    const Cue cues[] = {Cue::StarReached, Cue::LevelWon, Cue::DropLanded, Cue::DropMissed, Cue::UiTap};
    for (const Cue cue : cues) ASSERT_NE(sourceOf(cue), nullptr) << FeedbackSounds::clipPath(cue);

    FeedbackSounds::play(Cue::LevelWon);
    FeedbackSounds::play(Cue::StarReached);
    EXPECT_TRUE(sourceOf(Cue::LevelWon)->isPlaying()) << "a star does not cut the fanfare off";
    EXPECT_TRUE(sourceOf(Cue::StarReached)->isPlaying());
    EXPECT_EQ(playing(), 2);

    // Stops the two sounds started above, so that the count of zero below speaks for the
    // switched-off sound alone.
    for (auto* s : sounds->gameObject()->getComponents<engine::AudioSource>()) s->stop();
    hapticSoundSource::setSoundEnabled(false);
    for (const Cue cue : cues) FeedbackSounds::play(cue);
    EXPECT_EQ(playing(), 0);
    // DropMissed was asked for once, in the loop with the sound off, so the count is raised even
    // for a silent cue.
    EXPECT_EQ(FeedbackSounds::playCount(Cue::DropMissed), 1) << "asked for, not heard";
}

TEST_F(FeedbackSoundsTest, AButtonPressPlaysTheTapAndAMissingClipIsOnlyAWarning) {
    // Removed before loadClips runs, because that call looks for the files and logs the warning.
    std::filesystem::remove(folder / "Sounds" / "cue_won.wav");
    engine::Log::Capture log;
    sounds->loadClips();
    EXPECT_TRUE(log.contains("Sound missing: Sounds/cue_won"));
    FeedbackSounds::play(Cue::LevelWon);  // silent, and no harm

    auto* button = world.createObject("Button")->addComponent<engine::Button>();
    ASSERT_TRUE(button->press());
    EXPECT_TRUE(sourceOf(Cue::UiTap)->isPlaying());
    // The test never plays UiTap itself, so this one count comes from the button press.
    EXPECT_EQ(FeedbackSounds::playCount(Cue::UiTap), 1);
}

}  // namespace
