#pragma once

class CakeView;
class Finger;

// How the bot plays one kind of phase. Made when the phase starts; asked once per frame.
class PhasePlayer {
public:
    virtual ~PhasePlayer() = default;
    // Feeds the finger for the coming frame.
    virtual void step(Finger& finger, const CakeView& view) = 0;
    // True once staying in the phase gains nothing more: the continue button may be pressed.
    virtual bool wantsContinue() const = 0;
};
