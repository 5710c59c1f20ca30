/*
 * Simulates confetti on the CPU in three stages that share one particle list. play() appends new
 * pieces without clearing earlier ones, so bursts can overlap; update() moves and ages them and
 * drops the expired; populate() turns the survivors into one rotated quad each. Positions stay in
 * the object's local space throughout.
 */
#include "engine/ui/ParticleBurst.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

ParticleBurst::ParticleBurst() {
    // The pieces are decoration, so they must not take pointer events from what lies beneath.
    raycastTarget = false;
    colors = {Color(1.0f, 0.36f, 0.55f, 1.0f), Color(1.0f, 0.82f, 0.2f, 1.0f), Color(0.3f, 0.78f, 1.0f, 1.0f),
              Color(0.45f, 0.9f, 0.45f, 1.0f), Color(0.75f, 0.5f, 1.0f, 1.0f), Color(1.0f, 0.6f, 0.25f, 1.0f)};
}

void ParticleBurst::reflect(Reflector& r) {
    reflectGraphic(r);
    r.value("count", count);
    r.value("lifetime", lifetime);
    r.value("directionDegrees", directionDegrees);
    r.value("spreadDegrees", spreadDegrees);
    r.value("speedRange", speedRange);
    r.value("gravity", gravity);
    r.value("drag", drag);
    r.value("spinRange", spinRange);
    r.value("sizeRange", sizeRange);
    r.list("colors", colors);
    r.asset("sprite", sprite);
    r.value("useUnscaledTime", useUnscaledTime);
    // The seed passes through the reflector as an int; casting back restores large values that
    // turned negative on the way.
    int s = static_cast<int>(seed);
    r.value("seed", s);
    seed = static_cast<unsigned>(s);
}

void ParticleBurst::play() {
    // Reseeding with a running play number makes each burst differ while the whole series repeats
    // exactly for a given seed. With seed 1 the first two bursts use 1 and 2.
    random_.seed(seed + plays_++);
    // The distribution requires its lower bound first, so ordering the pair lets ranges be entered
    // either way round.
    auto uniform = [this](float a, float b) { return std::uniform_real_distribution<float>(std::min(a, b), std::max(a, b))(random_); };
    const Rect area = uiLocalRect(*gameObject(), currentScreenSize());
    const int n = std::clamp(count, 0, 2000);
    for (int i = 0; i < n; ++i) {
        Particle p;
        p.position = Vec2(uniform(area.x, area.x + area.width), uniform(area.y, area.y + area.height));
        const float heading = glm::radians(directionDegrees + uniform(-spreadDegrees, spreadDegrees));
        p.velocity = Vec2(std::cos(heading), std::sin(heading)) * uniform(speedRange.x, speedRange.y);
        p.angle = uniform(0.0f, 360.0f);
        p.spin = uniform(spinRange.x, spinRange.y);
        p.size = uniform(sizeRange.x, sizeRange.y);
        p.age = 0.0f;
        // The floor keeps life above zero, because populate() divides by it.
        p.life = std::max(0.05f, lifetime * uniform(0.75f, 1.0f));
        p.flutterPhase = uniform(0.0f, 6.2832f);
        p.flutterSpeed = uniform(6.0f, 14.0f);
        p.color = colors.empty() ? Color(1.0f) : colors[std::uniform_int_distribution<size_t>(0, colors.size() - 1)(random_)];
        particles_.push_back(p);
    }
}

void ParticleBurst::stop() { particles_.clear(); }

void ParticleBurst::update() {
    const float dt = useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    // Exponential decay slows pieces equally at any frame rate: drag 1.4 over half a second leaves
    // exp(-0.7), about half the speed.
    const float slow = std::exp(-drag * dt);
    for (Particle& p : particles_) {
        p.velocity.y -= gravity * dt;
        p.velocity *= slow;
        p.position += p.velocity * dt;
        p.angle += p.spin * dt;
        p.flutterPhase += p.flutterSpeed * dt;
        p.age += dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

void ParticleBurst::populate(UiGeometry& out, const UiNode& node) {
    const Color base = drawColor(node);
    out.setTexture(sprite ? sprite->texture : nullptr);
    static const Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const Particle& p : particles_) {
        const float t = p.age / p.life;
        // Opaque for the first 70 % of life, then linear to zero: t = 0.85 gives 0.5.
        const float fade = t < 0.7f ? 1.0f : 1.0f - (t - 0.7f) / 0.3f;
        Color c = p.color * base;
        c.a *= fade;
        // Turning over in the air: the piece's height swings through zero like a card seen edge-on.
        const Vec2 half(p.size * 0.5f, p.size * 0.3f * std::cos(p.flutterPhase));
        const float rad = glm::radians(p.angle);
        const Vec2 ax(std::cos(rad), std::sin(rad)), ay(-ax.y, ax.x);
        // The corner order must match uvs: bottom-left, bottom-right, top-right, top-left.
        const Vec2 corners[4] = {p.position - ax * half.x - ay * half.y, p.position + ax * half.x - ay * half.y,
                                 p.position + ax * half.x + ay * half.y, p.position - ax * half.x + ay * half.y};
        out.addQuad(corners, uvs, c);
    }
}

}  // namespace engine
