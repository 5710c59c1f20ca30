/*
 * Sums the playing voices into one stereo stream and keeps the list of them, shared by the game's
 * threads and SDL's audio thread. With a device open, SDL calls deviceCallback, which has mix read
 * the voices and move their positions on. Without one nothing calls back, and advance moves a
 * voice by elapsed time instead. Code outside the callback takes Lock before it touches the list
 * or a voice.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/core/Log.h"

namespace engine {
namespace {

struct MixerState {
    SDL_AudioDeviceID device = 0;
    std::vector<std::shared_ptr<AudioVoice>> voices;
};

MixerState& state() {
    static MixerState s;
    return s;
}

// SDL holds the device lock while it runs this, so mix must not need one of its own. A stereo
// float frame is 8 bytes: a request for 8192 bytes is 1024 frames.
void SDLCALL deviceCallback(void*, Uint8* stream, int bytes) {
    AudioMixer::mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float) * AudioClip::kChannels));
}

}  // namespace

AudioOutput AudioMixer::open(AudioOutput wanted) {
    // Closing first keeps at most one device open and balances the earlier SDL_InitSubSystem.
    close();
    if (wanted == AudioOutput::Null) return AudioOutput::Null;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::warning(std::string("No audio: ") + SDL_GetError() + "; sound is muted");
        return AudioOutput::Null;
    }
    SDL_AudioSpec want{};
    want.freq = AudioClip::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = AudioClip::kChannels;
    want.samples = 1024;
    want.callback = deviceCallback;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the hardware takes, so clips stay in one format.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        Log::warning(std::string("No audio device: ") + SDL_GetError() + "; sound is muted");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return AudioOutput::Null;
    }
    state().device = device;
    // SDL opens devices paused, so the callback starts running from here.
    SDL_PauseAudioDevice(device, 0);
    return AudioOutput::Device;
}

void AudioMixer::close() {
    MixerState& s = state();
    if (!s.device) return;
    SDL_CloseAudioDevice(s.device);
    // Cleared so that a later Lock does nothing and output() reports the null device. The voices
    // stay in the list and play on if a device is opened again.
    s.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioOutput AudioMixer::output() { return state().device ? AudioOutput::Device : AudioOutput::Null; }

void AudioMixer::add(std::shared_ptr<AudioVoice> voice) {
    Lock lock;
    state().voices.push_back(std::move(voice));
}

void AudioMixer::remove(const AudioVoice* voice) {
    Lock lock;
    std::erase_if(state().voices, [voice](const auto& v) { return v.get() == voice; });
}

int AudioMixer::voiceCount() {
    Lock lock;
    return static_cast<int>(state().voices.size());
}

AudioMixer::Lock::Lock() {
    if (state().device) SDL_LockAudioDevice(state().device);
}

AudioMixer::Lock::~Lock() {
    if (state().device) SDL_UnlockAudioDevice(state().device);
}

// Half a second adds 24000 frames. In a looping clip of 20000 frames, a voice at 0 lands on 4000,
// and without the loop it stops and rewinds. Negative time counts as zero, and a missing or empty
// clip ends the voice even when it loops.
void AudioMixer::advance(AudioVoice& voice, double seconds) {
    if (!voice.playing) return;
    const double frames = voice.clip ? static_cast<double>(voice.clip->frames()) : 0.0;
    voice.position += std::max(0.0, seconds) * AudioClip::kSampleRate;
    if (voice.position < frames) return;
    if (voice.loop && frames > 0) {
        voice.position = std::fmod(voice.position, frames);
    } else {
        voice.playing = false;
        voice.position = 0;
    }
}

void AudioMixer::mix(float* out, int frames) {
    constexpr int ch = AudioClip::kChannels;
    std::fill(out, out + static_cast<std::size_t>(frames) * ch, 0.0f);
    for (const auto& voicePtr : state().voices) {
        AudioVoice& voice = *voicePtr;
        if (!voice.playing) continue;
        const std::size_t total = voice.clip ? voice.clip->frames() : 0;
        if (total == 0) {
            voice.playing = false;
            continue;
        }
        const float* samples = voice.clip->samples().data();
        std::size_t pos = static_cast<std::size_t>(voice.position);
        for (int f = 0; f < frames; ++f) {
            // Checked before reading, so a clip that ends exactly with the block keeps pos at
            // total. The voice then wraps or ends in the next block that asks for a frame.
            if (pos >= total) {
                if (!voice.loop) {
                    voice.playing = false;
                    pos = 0;
                    break;
                }
                pos = 0;
            }
            out[f * ch] += samples[pos * ch] * voice.volume;
            out[f * ch + 1] += samples[pos * ch + 1] * voice.volume;
            ++pos;
        }
        voice.position = static_cast<double>(pos);
    }
    // Clipping waits until the whole sum is there: 0.8 + 0.7 - 0.6 should give 0.9, but clipping
    // after each voice would give 0.4.
    for (int i = 0; i < frames * ch; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine
