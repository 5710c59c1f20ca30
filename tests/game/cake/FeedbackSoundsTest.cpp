// The one-shot cue sounds as the game plays them: baked WAV files loaded by resource path, one source
// per cue, heard through the mixer, silent while the sound switch is off, and a button's press playing
// the tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/store/PreferenceStore.h"
#include "engine/store/TempFolder.h"
#include "engine/ui/Button.h"
#include "game/cake/FeedbackSounds.h"
#include "game/cake/HapticSoundSource.h"
#include "tools/cakebake/CueSounds.h"

namespace {

using Cue = FeedbackSounds::Cue;

// Bakes every cue to a WAV file in a temporary folder and loads the clips from there, so each test
// runs the path from file to mixer with its own preferences.
class FeedbackSoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::registerAudioComponents();
        engine::Time::reset();
        engine::Time::useVirtualClock(true);
        engine::PreferenceStore::installShared(engine::PreferenceStore::openInMemory());
        // The setting is static and would otherwise carry over from an earlier test, past the new
        // in-memory store.
        hapticSoundSource::_soundEnabled.reset();
        engine::Resources::clearCache();
        engine::Resources::setRoot(folder.path());
        std::filesystem::create_directories(folder / "Sounds");
        for (int i = 0; i < cakebake::CUE_COUNT; ++i) {
            const auto cue = static_cast<cakebake::Cue>(i);
            // A failed write ends SetUp with `sounds` still null; gtest then skips the test body
            // but still runs TearDown.
            ASSERT_TRUE(cakebake::writeWav(folder / "Sounds" / (cakebake::cueName(cue) + ".wav"), cakebake::cueSound(cue)));
        }
        // As the game scene does it: clips loaded while the scene is built, before anything wakes.
        world.beginConstruction();
        sounds = world.createObject("Sounds")->addComponent<FeedbackSounds>();
        sounds->loadClips();
        world.endConstruction();
    }
    void TearDown() override {
        // The cache, root, setting and store are shared by the whole process, so they are put back
        // for the tests that follow.
        engine::Resources::clearCache();
        engine::Resources::setRoot("");
        hapticSoundSource::_soundEnabled.reset();
        engine::PreferenceStore::installShared(nullptr);
    }

    // The source that plays `cue`: the one whose clip came from the cue's file.
    engine::AudioSource* sourceOf(Cue cue) {
        // Finds the source by clip identity, which relies on the cache returning the object that
        // loadClips() received. After clearCache() the clips must be loaded again before this can
        // match. The null check keeps a missing clip from matching a source that has none.
        const auto clip = engine::Resources::load<engine::AudioClip>(FeedbackSounds::clipPath(cue));
        for (auto* s : sounds->gameObject()->getComponents<engine::AudioSource>())
            if (clip && s->clip() == clip) return s;
        return nullptr;
    }
    // The loudest sample of the next `seconds` of the mixer's output.
    static float peakOfMix(float seconds) {
        // The buffer is interleaved, so it holds frames times channels, while mix() takes the
        // number of frames. Mixing moves playback on: each call hears the stretch after the
        // previous one.
        std::vector<float> out(static_cast<size_t>(seconds * engine::AudioClip::kSampleRate) * engine::AudioClip::kChannels);
        engine::AudioMixer::mix(out.data(), static_cast<int>(out.size() / engine::AudioClip::kChannels));
        float peak = 0.0f;
        for (float v : out) peak = std::max(peak, std::abs(v));
        return peak;
    }
    int playing() {
        int n = 0;
        for (auto* s : sounds->gameObject()->getComponents<engine::AudioSource>()) n += s->isPlaying() ? 1 : 0;
        return n;
    }

    // Declared before the world, so the folder outlives it at destruction.
    TempFolder folder;
    engine::World world;
    FeedbackSounds* sounds = nullptr;
};

TEST_F(FeedbackSoundsTest, EachCueIsHeardThroughTheMixerAndNothingWhileTheSoundIsOff) {
    const Cue cues[] = {Cue::StarReached, Cue::LevelWon, Cue::DropLanded, Cue::DropMissed, Cue::UiTap};
    // Decibels to amplitude: 10^(-20/20) = 0.1 of full scale.
    const float minusTwentyDb = std::pow(10.0f, -20.0f / 20.0f);
    for (const Cue cue : cues) {
        SCOPED_TRACE(FeedbackSounds::clipPath(cue));
        ASSERT_NE(sourceOf(cue), nullptr);
        FeedbackSounds::play(cue);
        // The 1.5 seconds must cover the longest cue, since the next 0.1 seconds have to be
        // exactly silent.
        EXPECT_GE(peakOfMix(1.5f), minusTwentyDb);
        EXPECT_EQ(peakOfMix(0.1f), 0.0f) << "a one-shot ends";
    }

    FeedbackSounds::play(Cue::LevelWon);
    FeedbackSounds::play(Cue::StarReached);
    // Nothing is mixed between the two plays and these checks, so neither source has had time to
    // end.
    EXPECT_TRUE(sourceOf(Cue::LevelWon)->isPlaying()) << "a star does not cut the fanfare off";
    EXPECT_TRUE(sourceOf(Cue::StarReached)->isPlaying());
    EXPECT_EQ(playing(), 2);

    // Stops what still plays from above, so that the count below sees only sources started while
    // the sound is off.
    for (auto* s : sounds->gameObject()->getComponents<engine::AudioSource>()) s->stop();
    hapticSoundSource::setSoundEnabled(false);
    for (const Cue cue : cues) FeedbackSounds::play(cue);
    EXPECT_EQ(playing(), 0);
    EXPECT_EQ(peakOfMix(1.5f), 0.0f);
    // One play in the first loop and one with the sound off make 2, so the count goes up even when
    // nothing is heard.
    EXPECT_EQ(FeedbackSounds::playCount(Cue::DropMissed), 2) << "asked for, not heard";
}

TEST_F(FeedbackSoundsTest, AButtonPressPlaysTheTapAndAMissingClipIsOnlyAWarning) {
    std::filesystem::remove(folder / "Sounds" / "cue_won.wav");
    // Without this the clip cached in SetUp would still be found, and the removed file would go
    // unnoticed.
    engine::Resources::clearCache();
    engine::Log::Capture log;
    sounds->loadClips();
    EXPECT_TRUE(log.contains("Sound missing: Sounds/cue_won"));
    FeedbackSounds::play(Cue::LevelWon);  // silent, and no harm

    // The button is made after the sounds and gets no listener here, so the tap must reach a plain
    // button without any wiring by its creator.
    auto* button = world.createObject("Button")->addComponent<engine::Button>();
    ASSERT_TRUE(button->press());
    EXPECT_TRUE(sourceOf(Cue::UiTap)->isPlaying());
    EXPECT_EQ(FeedbackSounds::playCount(Cue::UiTap), 1);
}

}  // namespace
