#pragma once

namespace Quenmark::Ad {

// What the pacing of interstitials reads from the level flow and tells its idle hint. The flow installs
// its own hooks when it starts; until then (and in tests) the defaults stand: no level reached, no
// restart, no game manager, no idle hint.
class TimedAdHooks {
public:
    virtual ~TimedAdHooks() = default;

    // LevelLoader.GetLastLevelCumulativeNumber(): the number of the player's latest unlocked level.
    virtual int GetLastLevelCumulativeNumber() const { return 0; }
    // LevelPrefabManager.isItRestart.
    virtual bool isItRestart() const { return false; }
    // MainGameManager.firstBootTime: the game time when the game manager was created; negative without one.
    virtual float firstBootTime() const { return -1.0f; }
    // IdleChecker.instance.allowPeriodicHand := false.
    virtual void suspendIdleHand() {}
    // IdleChecker.instance.resetEverything().
    virtual void resetIdleHint() {}

    // The installed hooks are not owned; null puts the defaults back.
    static void install(TimedAdHooks* hooks);
    static TimedAdHooks& get();
};

}  // namespace Quenmark::Ad
