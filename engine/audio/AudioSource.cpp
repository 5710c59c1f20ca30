/*
 * Drives one AudioVoice on behalf of a component. The voice is shared with the mixer from the
 * first play or restart until the source is destroyed, so its fields are read and changed under
 * AudioMixer::Lock while a device may be playing it. Stopping leaves it in the mixer, where it is
 * skipped until it plays again.
 */
#include "engine/audio/AudioSource.h"

#include <cmath>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"

namespace engine {

// Joining the mixer waits for the first play: templates make throwaway instances that must leave no trace.
AudioSource::AudioSource() : voice_(std::make_shared<AudioVoice>()) {}

AudioSource::~AudioSource() {
    if (inMixer_) AudioMixer::remove(voice_.get());
}

void AudioSource::joinMixer() {
    if (inMixer_) return;
    AudioMixer::add(voice_);
    inMixer_ = true;
}

void AudioSource::reflect(Reflector& r) {
    // Values pass through locals and the setters, so data read in gets the same clamping and
    // locking as calls from code. When the reflector changes nothing, setClip sees the same clip
    // and leaves playback alone.
    std::shared_ptr<AudioClip> c = clip_;
    r.asset("clip", c);
    setClip(std::move(c));
    bool l = loop();
    r.value("loop", l);
    setLoop(l);
    float v = volume();
    r.value("volume", v);
    setVolume(v);
    r.value("playOnAwake", playOnAwake);
}

void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
    if (clip == clip_) return;
    AudioMixer::Lock lock;
    clip_ = std::move(clip);
    voice_->clip = clip_;
    voice_->playing = false;
    voice_->position = 0;
}

bool AudioSource::loop() const {
    AudioMixer::Lock lock;
    return voice_->loop;
}

void AudioSource::setLoop(bool loop) {
    AudioMixer::Lock lock;
    voice_->loop = loop;
}

float AudioSource::volume() const {
    AudioMixer::Lock lock;
    return voice_->volume;
}

void AudioSource::setVolume(float volume) {
    // NaN becomes silence, 1.5 becomes 1 and -0.2 becomes 0, so the mixer never multiplies by a
    // value outside that range.
    const float v = std::isnan(volume) ? 0.0f : std::fmin(std::fmax(volume, 0.0f), 1.0f);
    AudioMixer::Lock lock;
    voice_->volume = v;
}

void AudioSource::play() {
    if (!clip_) return;
    // Comes before the lock below because AudioMixer::add takes one itself.
    joinMixer();
    AudioMixer::Lock lock;
    if (voice_->playing) return;
    voice_->playing = true;
}

void AudioSource::stop() {
    AudioMixer::Lock lock;
    voice_->playing = false;
    voice_->position = 0;
}

void AudioSource::restart() {
    if (!clip_) return;
    joinMixer();
    AudioMixer::Lock lock;
    voice_->position = 0;
    voice_->playing = true;
}

bool AudioSource::isPlaying() const {
    AudioMixer::Lock lock;
    return voice_->playing;
}

float AudioSource::time() const {
    AudioMixer::Lock lock;
    return static_cast<float>(voice_->position / AudioClip::kSampleRate);
}

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

// The voice is changed without a Lock here because the null device has no callback to hold off.
void AudioSource::update() {
    // With a device, its callback moves the voice on; the null device keeps time here.
    if (AudioMixer::output() == AudioOutput::Null) AudioMixer::advance(*voice_, Time::unscaledDeltaTime());
}

void AudioSource::onDisable() { stop(); }

}  // namespace engine
