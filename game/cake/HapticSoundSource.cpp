/*
 * Keeps one audio source playing and steers it each frame: the volume eases towards maxVolume
 * while a tool works with the sound on, else towards zero, and the clip is picked anew from the
 * phase, the haptics switch and the screen shape. The two switches are static and stored, so they
 * can be read without an instance; the toggles write to them through listeners added in start.
 */
#include "game/cake/HapticSoundSource.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "game/cake/PhaseController.h"
#include "game/cake/PhaseManager.h"
#include "game/cake/ToolBehaviourController.h"

namespace {

Tessarin::HardData<bool>& stored(std::unique_ptr<Tessarin::HardData<bool>>& slot, const char* key) {
    // The key counts only on the call that fills the slot, so callers of one slot must all pass
    // the same key.
    if (!slot) slot = std::make_unique<Tessarin::HardData<bool>>(key, true);
    return *slot;
}

}  // namespace

void hapticSoundSource::reflect(engine::Reflector& r) {
    r.list("audios", audios);
    r.reference("hapticToggle", hapticToggle);
    r.reference("soundToggle", soundToggle);
    r.value("maxVolume", maxVolume);
}

bool hapticSoundSource::hapticEnabled() { return stored(_hapticEnabled, "SETTINGS_HAPTIC").value(); }
void hapticSoundSource::setHapticEnabled(bool on) { stored(_hapticEnabled, "SETTINGS_HAPTIC").setValue(on); }
bool hapticSoundSource::soundEnabled() { return stored(_soundEnabled, "SETTINGS_sound").value(); }
void hapticSoundSource::setSoundEnabled(bool on) { stored(_soundEnabled, "SETTINGS_sound").setValue(on); }

void hapticSoundSource::ForgetSwitches() {
    stored(_hapticEnabled, "SETTINGS_HAPTIC").Forget(true);
    stored(_soundEnabled, "SETTINGS_sound").Forget(true);
}

bool hapticSoundSource::soundOn() const { return ToolBehaviourController::successfullyInteracting; }

bool hapticSoundSource::plaining() const {
    const PhaseController* current = PhaseManager::CurrentPhaseController();
    // With no current phase this is false, which selects the piping clips.
    return current && current->phase == GamePhase::Flatten;
}

int hapticSoundSource::clipIndex(bool plaining, bool haptic, bool isiPad) {
    // Without haptics the screen shape is ignored: smoothing on a tablet gives 5 with haptics and
    // 3 without.
    if (!haptic) return plaining ? 3 : 2;
    if (isiPad) return plaining ? 5 : 4;
    return plaining ? 1 : 0;
}

float hapticSoundSource::stepVolume(float volume, float target, float dt) {
    // Closes part of the gap: from 0 towards 1 with dt 0.02 gives 0.16. The cap at 1 makes a frame
    // of 0.125 s or longer land on the target instead of overshooting.
    return volume + (target - volume) * std::min(1.0f, dt * 8.0f);
}

void hapticSoundSource::awake() {
    screenRatio = static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
    // Width over height: a 3:4 screen gives 0.75 and counts as a tablet, 9:16 gives about 0.56 and
    // does not. Measured once, in awake.
    isiPad_ = screenRatio > 0.7f;
}

void hapticSoundSource::start() {
    audioSource = gameObject()->getComponent<engine::AudioSource>();
    if (!audioSource) {
        engine::Log::error("hapticSoundSource " + name() + " has no AudioSource");
    } else {
        currentClip = audios.empty() ? nullptr : audios[0];
        audioSource->setClip(currentClip);
        audioSource->setVolume(0.0f);
        audioSource->play();
    }
    // Set before listening, so the initial setting writes nothing.
    if (hapticToggle) {
        hapticToggle->setIsOn(hapticEnabled());
        hapticListener_ = hapticToggle->onValueChanged.addListener([](bool on) { setHapticEnabled(on); });
    }
    if (soundToggle) {
        soundToggle->setIsOn(soundEnabled());
        soundListener_ = soundToggle->onValueChanged.addListener([](bool on) { setSoundEnabled(on); });
    }
}

void hapticSoundSource::update() {
    if (!audioSource) return;
    const float target = soundOn() && soundEnabled() ? maxVolume : 0.0f;
    audioSource->setVolume(stepVolume(audioSource->volume(), target, engine::Time::deltaTime()));

    if (engine::Input::pointerDown()) audioSource->restart();

    const size_t index = static_cast<size_t>(clipIndex(plaining(), hapticEnabled(), isiPad_));
    // An index past the end of a shorter list gives no clip rather than a read out of bounds.
    const std::shared_ptr<engine::AudioClip> chosen = index < audios.size() ? audios[index] : nullptr;
    audioSource->setClip(chosen);
    if (chosen != currentClip) {
        currentClip = chosen;
        audioSource->play();
    }
}

void hapticSoundSource::onDestroy() {
    // The ids stay -1 if start never ran or found no toggle, and then nothing is removed.
    if (hapticToggle && hapticListener_ >= 0) hapticToggle->onValueChanged.removeListener(hapticListener_);
    if (soundToggle && soundListener_ >= 0) soundToggle->onValueChanged.removeListener(soundListener_);
}
