#pragma once
#include <map>
#include <string>

#include "game/foundation/TessarinHardData.h"

namespace Quenmark::Ad {

enum class ABtype { First_Ad = 0, Ad_Frequency = 1 };

// The two tunable numbers of interstitial pacing. Each is fixed on the device the first time it is
// known (the remote variable, or 0 when the game needs it before that) and never changes afterwards;
// every first fixing is reported to analytics.
class ABManager {
public:
    // One value: its remote-variable id, its store key "AB_KEY_" + id, and the stored number (-1 unassigned).
    class HardAB {
    public:
        explicit HardAB(std::string id);

        const std::string& GetID() const { return id; }
        // An unassigned (negative) value becomes 0 here, reported and logged.
        int GetValue();
        // Stores i unless a value is already assigned; reports it unless i is -1.
        void Assign_IfUnassigned(int i);

        std::string id;
        std::string key;
        Tessarin::HardData<int> data;
    };

    static int GetValue(ABtype type);
    // First_Ad, then Ad_Frequency (the map's order is their insertion order).
    static std::map<ABtype, HardAB>& allSettings();
    // Drops the loaded values, so that the next use reads the store again (a new store was installed).
    static void Reload();
};

}  // namespace Quenmark::Ad
