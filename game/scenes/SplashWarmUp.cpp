/*
 * Runs one coroutine, begun in start(), that goes through the UI art names and then a joined list
 * of tool and feedback clips, giving up the frame after each item so that the splash keeps
 * drawing.
 */
#include "game/scenes/SplashWarmUp.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/audio/AudioClip.h"
#include "engine/ui/UiArt.h"
#include "game/cake/FeedbackSounds.h"
#include "game/decoration/ToolSoundClips.h"

void SplashWarmUp::start() { startRoutine(warmUp()); }

engine::Routine SplashWarmUp::warmUp() {
    co_await engine::nextFrame();  // the splash's first frame shows first
    for (const std::string& name : engine::UiArt::names()) {
        engine::UiArt::byName(name);
        co_await engine::nextFrame();
    }
    // The resource cache keeps the clips until the game scene takes them.
    std::vector<std::string> clips(TOOL_SOUND_CLIPS.begin(), TOOL_SOUND_CLIPS.end());
    // The cast relies on the cues being numbered from 0 to CUE_COUNT - 1 without gaps.
    for (int i = 0; i < FeedbackSounds::CUE_COUNT; ++i) clips.push_back(FeedbackSounds::clipPath(static_cast<FeedbackSounds::Cue>(i)));
    for (const std::string& path : clips) {
        engine::Resources::load<engine::AudioClip>(path);
        co_await engine::nextFrame();
    }
}
