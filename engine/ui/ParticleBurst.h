#pragma once
#include <memory>
#include <random>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace engine {

// Confetti: play() throws `count` coloured pieces from random points of this object's rect. They fly
// out in a cone, fall under gravity, slow in the air, spin, flutter and fade out. Simulated on the CPU
// in the object's local space (canvas units), on unscaled time unless told otherwise. Its own random
// sequence, so bursts never disturb the game's random numbers.
class ParticleBurst : public Graphic {
public:
    ParticleBurst();
    const char* typeName() const override { return "ParticleBurst"; }
    void reflect(Reflector& r) override;

    int count = 80;
    float lifetime = 2.2f;            // seconds, each piece varies by up to a quarter less
    float directionDegrees = 90.0f;   // 90 = up
    float spreadDegrees = 50.0f;      // half-angle of the cone
    Vec2 speedRange{500.0f, 1100.0f}; // canvas units per second
    float gravity = 1200.0f;
    float drag = 1.4f;                // per second
    Vec2 spinRange{-540.0f, 540.0f};  // degrees per second
    Vec2 sizeRange{12.0f, 22.0f};     // canvas units; pieces are 60 % as high as wide
    std::vector<Color> colors;        // picked at random per piece; white when empty
    std::shared_ptr<Sprite> sprite;   // plain quads when unset
    bool useUnscaledTime = true;
    unsigned seed = 1;

    void play();
    void stop();
    bool isPlaying() const { return !particles_.empty(); }
    int aliveCount() const { return static_cast<int>(particles_.size()); }

    void populate(UiGeometry& out, const UiNode& node) override;

protected:
    void update() override;
    void onDisable() override { stop(); }

private:
    struct Particle {
        Vec2 position, velocity;
        float angle, spin, size, age, life, flutterPhase, flutterSpeed;
        Color color;
    };
    std::vector<Particle> particles_;
    std::mt19937 random_;
    unsigned plays_ = 0;
};

}  // namespace engine
