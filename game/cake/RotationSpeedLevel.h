#pragma once

// The turntable speed levels the player picks from; the stored value is the number.
enum class RotationSpeedLevel { pos_050 = 0, pos_075 = 1, pos_100 = 2, pos_150 = 3, pos_200 = 4 };

// Outside 0..4 a level counts as x1.
inline float speedFactor(int level) {
    switch (level) {
        case 0: return 0.5f;
        case 1: return 0.75f;
        case 3: return 1.5f;
        case 4: return 2.0f;
        default: return 1.0f;
    }
}

inline const char* speedLabel(int level) {
    switch (level) {
        case 0: return "Speed x0.5";
        case 1: return "Speed x0.75";
        case 3: return "Speed x1.5";
        case 4: return "Speed x2";
        default: return "Speed x1";
    }
}
