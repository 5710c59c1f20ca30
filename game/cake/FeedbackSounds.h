#pragma once
#include <array>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {
class AudioSource;
}

// One-shot sounds for what the player achieves or touches: a star reached, the level won, a drop that
// lands or misses, a button tap. Clips are baked by the content generator under "Sounds/"; each plays
// on its own source, so a tap never cuts off a fanfare. Silent while the sound setting is off.
class FeedbackSounds : public engine::Component {
public:
    enum class Cue { StarReached, LevelWon, DropLanded, DropMissed, UiTap };
    static constexpr int CUE_COUNT = 5;

    const char* typeName() const override { return "FeedbackSounds"; }

    // "Sounds/cue_star" and so on.
    static std::string clipPath(Cue cue);
    // Plays the cue on the live instance; nothing without one, or with the sound switched off.
    static void play(Cue cue);
    // How often the cue was asked for (played or not) since the live instance woke; for tests.
    static int playCount(Cue cue);

    // Loads the clips by resource path; a missing one gives a warning and stays silent. Before or after
    // the component wakes: the sources take the clips either way.
    void loadClips();

protected:
    void awake() override;
    void onDestroy() override;

private:
    void playHere(Cue cue);

    std::array<std::shared_ptr<engine::AudioClip>, CUE_COUNT> clips_{};
    std::array<engine::AudioSource*, CUE_COUNT> sources_{};
    int tapSubscription_ = -1;
};
