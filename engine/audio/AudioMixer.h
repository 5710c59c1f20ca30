#pragma once
#include <memory>

#include "engine/audio/AudioClip.h"

namespace engine {

enum class AudioOutput { Null, Device };

// One voice of the mixer: what an AudioSource plays. Read by the device's thread, so it is changed
// only under AudioMixer::Lock.
struct AudioVoice {
    std::shared_ptr<const AudioClip> clip;
    double position = 0;  // frames into the clip
    float volume = 1;
    bool loop = false;
    bool playing = false;
};

// The one mixer of the process, over SDL audio. Without a device (headless runs, no sound card) it is
// the null device: nothing is heard, but voices still advance, one frame time per frame, and end.
class AudioMixer {
public:
    // Opens the wanted output; a device that fails to open leaves the null device, with a warning.
    static AudioOutput open(AudioOutput wanted);
    static void close();
    static AudioOutput output();

    static void add(std::shared_ptr<AudioVoice> voice);
    static void remove(const AudioVoice* voice);
    static int voiceCount();

    // Holds off the device's callback while a voice changes; does nothing on the null device.
    class Lock {
    public:
        Lock();
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
    };

    // Moves a voice on by `seconds`, wrapping or ending it as the device would (the null device's clock).
    static void advance(AudioVoice& voice, double seconds);
    // Fills `frames` stereo frames with the sum of the playing voices, clipped to [-1, 1].
    static void mix(float* out, int frames);
};

}  // namespace engine
