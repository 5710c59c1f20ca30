/*
 * Counts and plays one-shot cues through a static entry point that forwards to the one live
 * instance. Clips and sources are two arrays indexed by the cue's number: loadClips fills the
 * first, awake the second, and whichever runs later joins them. A button press reaches play
 * through a subscription held from awake to onDestroy.
 */
#include "game/cake/FeedbackSounds.h"

#include "engine/assets/Resources.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "game/cake/HapticSoundSource.h"

namespace {

engine::Ref<FeedbackSounds> live;
std::array<int, FeedbackSounds::CUE_COUNT> asked{};

}  // namespace

std::string FeedbackSounds::clipPath(Cue cue) {
    switch (cue) {
        case Cue::StarReached: return "Sounds/cue_star";
        case Cue::LevelWon: return "Sounds/cue_won";
        case Cue::DropLanded: return "Sounds/cue_drop_landed";
        case Cue::DropMissed: return "Sounds/cue_drop_missed";
        case Cue::UiTap: return "Sounds/cue_tap";
    }
    return {};
}

void FeedbackSounds::play(Cue cue) {
    ++asked[static_cast<size_t>(cue)];
    if (FeedbackSounds* sounds = live.get(); sounds && hapticSoundSource::soundEnabled()) sounds->playHere(cue);
}

int FeedbackSounds::playCount(Cue cue) { return asked[static_cast<size_t>(cue)]; }

void FeedbackSounds::awake() {
    live = this;
    // play counts even with no instance alive, so counts from before this wake are dropped here.
    asked.fill(0);
    for (int i = 0; i < CUE_COUNT; ++i) {
        auto* source = gameObject()->addComponent<engine::AudioSource>();
        source->setLoop(false);
        // The scene loads the clips while it is being built, before anything wakes.
        source->setClip(clips_[static_cast<size_t>(i)]);
        sources_[static_cast<size_t>(i)] = source;
    }
    tapSubscription_ = engine::Button::anyPressed().subscribe([] { play(Cue::UiTap); });
}

void FeedbackSounds::onDestroy() {
    engine::Button::anyPressed().unsubscribe(tapSubscription_);
    // Another instance may have woken since and taken over live; it must keep its place.
    if (live.get() == this) live = nullptr;
}

void FeedbackSounds::loadClips() {
    for (int i = 0; i < CUE_COUNT; ++i) {
        const std::string path = clipPath(static_cast<Cue>(i));
        clips_[static_cast<size_t>(i)] = engine::Resources::load<engine::AudioClip>(path);
        if (!clips_[static_cast<size_t>(i)]) engine::Log::warning("Sound missing: " + path);
        // Null until awake has made the sources; awake then hands over the clips itself.
        if (engine::AudioSource* source = sources_[static_cast<size_t>(i)])
            source->setClip(clips_[static_cast<size_t>(i)]);
    }
}

void FeedbackSounds::playHere(Cue cue) {
    engine::AudioSource* source = sources_[static_cast<size_t>(cue)];
    // A cue repeated while it still sounds starts over instead of overlapping itself.
    if (source && source->clip()) source->restart();
}
