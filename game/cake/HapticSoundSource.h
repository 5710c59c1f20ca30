#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Toggle.h"
#include "game/foundation/TessarinHardData.h"

namespace engine {
class AudioSource;
}

// The tool's working sound: one looping source whose clip follows the phase (piping or smoothing),
// the haptics switch and the screen shape, and whose volume rises while the tool works on the cake.
// Also owns the settings panel's stored haptics and sound switches.
class hapticSoundSource : public engine::Component {
public:
    static constexpr int CLIP_COUNT = 6;

    const char* typeName() const override { return "hapticSoundSource"; }
    void reflect(engine::Reflector& r) override;

    // Clip variants, by clipIndex(); filled in the scene.
    std::vector<std::shared_ptr<engine::AudioClip>> audios = std::vector<std::shared_ptr<engine::AudioClip>>(CLIP_COUNT);
    engine::Ref<engine::Toggle> hapticToggle;
    engine::Ref<engine::Toggle> soundToggle;
    float maxVolume = 1.0f;

    // The stored switches, made on first use. Reset only to reload them from a new store.
    static inline std::unique_ptr<Tessarin::HardData<bool>> _hapticEnabled;
    static inline std::unique_ptr<Tessarin::HardData<bool>> _soundEnabled;
    static bool hapticEnabled();
    static void setHapticEnabled(bool on);
    static bool soundEnabled();
    static void setSoundEnabled(bool on);
    // Both switches back to on, in the store and in memory.
    static void ForgetSwitches();

    // The tool is working on the cake.
    bool soundOn() const;
    // The current phase smooths the cream.
    bool plaining() const;

    // The clip table: smoothing or not, haptics on or off, tablet or phone.
    static int clipIndex(bool plaining, bool haptic, bool isiPad);
    // One frame of the volume's approach to its target.
    static float stepVolume(float volume, float target, float dt);

    bool isiPad() const { return isiPad_; }

protected:
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    engine::AudioSource* audioSource = nullptr;
    std::shared_ptr<engine::AudioClip> currentClip;
    float screenRatio = 0.0f;
    bool isiPad_ = false;
    int hapticListener_ = -1;
    int soundListener_ = -1;
};
