#pragma once

// The kinds of phase a level is made of; the values are stored in level templates.
enum class GamePhase { AddCream = 0, Flatten = 10, DropPatty = 20 };

// Cream colour i of a level is painted into vertex-colour channel i.
enum class ColChannel { R = 0, G = 1, B = 2, A = 3 };

inline const char* channelLetter(ColChannel c) {
    switch (c) {
        case ColChannel::R: return "R";
        case ColChannel::G: return "G";
        case ColChannel::B: return "B";
        case ColChannel::A: return "A";
    }
    return "";
}
