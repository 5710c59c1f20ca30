#pragma once
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

struct AudioVoice;

// Plays one clip through the mixer. Disabling the component or its object stops it.
class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;
    const char* typeName() const override { return "AudioSource"; }
    void reflect(Reflector& r) override;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // A different clip stops playback; giving the same clip again changes nothing.
    void setClip(std::shared_ptr<AudioClip> clip);
    bool loop() const;
    void setLoop(bool loop);
    float volume() const;
    void setVolume(float volume);  // clamped to 0..1

    bool playOnAwake = false;  // plays whenever the source becomes enabled

    void play();     // starts from the beginning when stopped; keeps going when already playing
    void stop();     // and back to the beginning
    void restart();  // from the beginning, playing or not
    bool isPlaying() const;
    float time() const;  // seconds into the clip

protected:
    void onEnable() override;
    void update() override;
    void onDisable() override;

private:
    void joinMixer();

    std::shared_ptr<AudioClip> clip_;
    std::shared_ptr<AudioVoice> voice_;
    bool inMixer_ = false;
};

}  // namespace engine
