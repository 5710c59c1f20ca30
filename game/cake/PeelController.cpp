/*
 * Erases a film texture along the pointer's drag, grows a ribbon along the path and then lets it
 * fall. Each frame update asks touchPeels whether the touch belongs to the film, and if so sends
 * points along the pointer's path to OnTouch, which casts a ray, erases a disc and starts, extends
 * or splits the ribbon. Clean releases the ribbon when the touch ends, misses or stays too long on
 * bare surface. The live film and the decision for the current touch are static, so all instances
 * share them.
 */
#include "game/cake/PeelController.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"

using engine::Color;
using engine::Vec2;
using engine::Vec3;

namespace {

std::string text(const Vec3& v) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "(%.1f, %.1f, %.1f)", v.x, v.y, v.z);
    return buffer;
}

}  // namespace

void PeelController::reflect(engine::Reflector& r) {
    r.reference("cam", cam);
    r.asset("mat", mat);
    r.asset("tex0", tex0);
    // The masks pass through an int and back so that a value set by the reflector reaches the
    // field. The bits survive the trip; a mask of all layers shows as -1.
    int mask = static_cast<int>(hitLayer);
    r.value("hitLayer", mask);
    hitLayer = static_cast<unsigned>(mask);
    int occluders = static_cast<int>(occludingLayers);
    r.value("occludingLayers", occluders);
    occludingLayers = static_cast<unsigned>(occluders);
    r.asset("peelPrefab", peelPrefab);
    r.reference("ribbonRoot", ribbonRoot);
}

void PeelController::start() {
    // A copy made earlier is kept. Without one live_ is not set, so touchPeels and filmAt find no
    // film through this controller.
    if (!working_ && !makeWorkingCopy()) {
        engine::Log::error("PeelController " + name() + " needs mat and tex0");
        return;
    }
    live_ = this;
}

bool PeelController::makeWorkingCopy() {
    if (!tex0 || !mat) return false;
    // Calling again while mat shows the copy keeps what is already erased; if mat shows another
    // texture, a fresh copy is made from tex0.
    if (working_ && mat->mainTexture == working_) return true;
    // A copy of the pixels and sampling, but a texture of its own: not tex0's file nor its GPU copy.
    working_ = std::make_shared<engine::Texture>(*tex0);
    working_->gpuData.reset();
    working_->resourcePath.clear();
    working_->name = tex0->name + " (peeled)";
    mat->mainTexture = working_;
    return true;
}

void PeelController::onDestroy() {
    // When another controller has since gone live, the shared touch state belongs to it and is
    // left alone.
    if (live_.get() != this) return;
    live_ = nullptr;
    // A touch decided on this film must not outlive it: with a finger still down as the film goes, the
    // tool would ask no more while the finger is up, and every later touch would count as peeling.
    touchKnown_ = touchPeeled_ = false;
}

bool PeelController::touchPeels() {
    // A release is noticed only by a call made while the pointer is up. The call from update on
    // each frame sees to that and clears the decision for the next touch.
    if (!engine::Input::pointerHeld()) {
        touchKnown_ = touchPeeled_ = false;
        return false;
    }
    if (!touchKnown_) {
        touchKnown_ = true;
        const PeelController* film = live_.get();
        touchPeeled_ = film && film->filmUnder(engine::Input::pointerPosition());
    }
    return touchPeeled_;
}

bool PeelController::filmAt(const Vec2& screenPoint) {
    const PeelController* film = live_.get();
    return film && film->filmUnder(screenPoint);
}

bool PeelController::filmUnder(const Vec2& screenPoint) const {
    engine::RaycastHit hit;
    if (!working_ || !raycast(Vec3(screenPoint, 0.0f), hit)) return false;
    // EraseDisc applies the same 0.1 cut to each pixel: an alpha of 26 out of 255 counts as film,
    // 25 does not.
    return working_->getPixelBilinear(hit.textureCoord.x, hit.textureCoord.y).a > 0.1f;
}

std::vector<Vec3> PeelController::RetouchPoints(const Vec3& last, const Vec3& current) {
    std::vector<Vec3> points;
    fillRetouchPoints(last, current, points);
    return points;
}

// For a move from x = 0 to x = 35 the points are 35, 25, 15 and 5; `last` itself is not added. A
// move of 10 pixels or less, including none, returns before the division by m.
void PeelController::fillRetouchPoints(const Vec3& last, const Vec3& current, std::vector<Vec3>& points) {
    points.assign(1, current);
    const Vec3 d = current - last;
    float m = glm::length(d);
    if (!(m > MIN_RETOUCH_DISTANCE)) return;
    const Vec3 step = d / m * MIN_RETOUCH_DISTANCE;
    while (m > MIN_RETOUCH_DISTANCE) {
        points.push_back(points.back() - step);
        m -= MIN_RETOUCH_DISTANCE;
    }
}

void PeelController::update() {
    if (!touchPeels()) {
        wasTouchedInLastFrame = false;
        Clean();
        return;
    }
    const Vec3 current(engine::Input::pointerPosition(), 0.0f);
    if (wasTouchedInLastFrame) {
        fillRetouchPoints(lastMousePosition, current, retouchPoints);
        // From near the old position up to the current one.
        for (auto it = retouchPoints.rbegin(); it != retouchPoints.rend(); ++it) OnTouch(*it);
    }
    OnTouch(current);
    wasTouchedInLastFrame = true;
    lastMousePosition = current;
}

bool PeelController::raycast(const Vec3& screenPoint, engine::RaycastHit& hit) const {
    if (!cam) return false;
    const engine::Ray ray = cam->screenPointToRay(Vec2(screenPoint));
    // Both masks go into one cast, so an occluder in front is hit first and the layer test below
    // turns it into a miss.
    if (!engine::Physics::raycast(ray, hit, 100.0f, hitLayer | occludingLayers)) return false;
    const engine::GameObject* object = hit.gameObject();
    return object && (engine::Layers::maskOf(object->layer()) & hitLayer) != 0;
}

void PeelController::OnTouch(const Vec3& screenPoint) {
    engine::RaycastHit hit;
    if (!raycast(screenPoint, hit)) {
        Clean();
        deadMovementCounter = 0;
        return;
    }
    Color erased;
    const float a = PeelColorAtPoint(hit, BRUSH, erased);

    if (a > 0.1f) {
        if (!currentPeel) {
            if (peelPrefab)
                currentPeel = std::make_unique<PeelUnit>(*world(), hit, *peelPrefab, erased, nullptr, ribbonRoot.get());
        } else if (currentPeel->Travel() > PeelUnit::MAX_PEEL_LENGTH) {
            // Past MAX_PEEL_LENGTH the ribbon goes on in a new unit. The current one is first
            // extended to this hit, where the new one begins, then each unit moves down a place:
            // after the third is made, 3 is current, 2 old and 1 older. The raw pointer to oldPeel
            // given to the new unit stays valid when ownership later moves to olderPeel.
            currentPeel->Update(hit);
            olderPeel = std::move(oldPeel);
            oldPeel = std::move(currentPeel);
            currentPeel =
                std::make_unique<PeelUnit>(*world(), hit, *peelPrefab, erased, oldPeel.get(), ribbonRoot.get());
            if (olderPeel) oldPeel->SetFollower(*olderPeel);
        } else {
            currentPeel->Update(hit);
        }
        deadMovementCounter = 0;
        return;
    }

    if (currentPeel) {
        currentPeel->Update(hit);
        // Only a mean opacity of exactly zero counts, and only once the ribbon has travelled a
        // little. Seven such touches in a row drop it; a faint remainder, with a mean above 0 and
        // up to 0.1, resets the count instead.
        if (a == 0.0f && currentPeel->Travel() > 0.01f) {
            ++deadMovementCounter;
            const Vec3 now(engine::Input::pointerPosition(), 0.0f);
            engine::Log::info(text(lastMousePosition) + " to " + text(now) + "________" +
                              std::to_string(deadMovementCounter));
            if (deadMovementCounter >= DEAD_TOUCHES_TO_RELEASE) {
                Clean("cleaned!");
                deadMovementCounter = 0;
            }
            return;
        }
    }
    deadMovementCounter = 0;
}

float PeelController::PeelColorAtPoint(const engine::RaycastHit& hit, float brushRadius, Color& erasedColor) {
    erasedColor = Color(0.0f);
    engine::GameObject* object = hit.gameObject();
    auto* renderer = object ? object->getComponent<engine::MeshRenderer>() : nullptr;
    if (!renderer || !renderer->sharedMaterial || !renderer->sharedMaterial->mainTexture) return 0.0f;
    if (!dynamic_cast<engine::MeshCollider*>(hit.collider)) return 0.0f;
    engine::Texture& texture = *renderer->material().mainTexture;
    return EraseDisc(texture, hit.textureCoord, brushRadius, erasedColor);
}

float PeelController::EraseDisc(engine::Texture& texture, Vec2 uv, float brushRadius, Color& erasedColor) {
    erasedColor = Color(0.0f);
    const int w = texture.width(), h = texture.height();
    if (w == 0 || h == 0) return 0.0f;
    const int x = static_cast<int>(uv.x * static_cast<float>(w));
    const int y = static_cast<int>(uv.y * static_cast<float>(h));
    // brushRadius is already squared: 200 gives a reach of ceil(14.14) = 15, so a square of 31 by
    // 31 pixels is scanned and the test below keeps the disc.
    const int reach = static_cast<int>(std::ceil(std::sqrt(std::max(brushRadius, 0.0f))));

    int count = 0, erasedCount = 0;
    float opacitySum = 0.0f;
    Vec3 erasedTotal(0.0f);
    std::vector<engine::Rgba8>& pixels = texture.pixels();
    for (int j = y - reach; j <= y + reach; ++j) {
        for (int i = x - reach; i <= x + reach; ++i) {
            const float di = static_cast<float>(i - x), dj = static_cast<float>(j - y);
            if (di * di + dj * dj > brushRadius) continue;
            // Off the edge: a repeating texture wraps round (a seam), any other has nothing there.
            int pi = i, pj = j;
            if (texture.repeat) {
                // The % operator keeps the sign of i, hence the added w: for i = -1 and w = 256
                // the steps give -1, 255 and 255.
                pi = ((i % w) + w) % w;
                pj = ((j % h) + h) % h;
            } else if (i < 0 || j < 0 || i >= w || j >= h) {
                continue;
            }
            engine::Rgba8& p = pixels[static_cast<size_t>(pj) * static_cast<size_t>(w) + static_cast<size_t>(pi)];
            const float opacity = static_cast<float>(p.a) / 255.0f;
            ++count;
            opacitySum += opacity;
            // Faint pixels count towards the mean but are neither erased nor mixed into
            // erasedColor, which averages the erased pixels alone.
            if (opacity > 0.1f) {
                erasedTotal += Vec3(p.r, p.g, p.b) / 255.0f;
                ++erasedCount;
                p = engine::Rgba8{0, 0, 0, 0};
            }
        }
    }
    if (erasedCount == 0) return count > 0 ? opacitySum / static_cast<float>(count) : 0.0f;
    erasedColor = Color(erasedTotal / static_cast<float>(erasedCount), 1.0f);
    // Only the disc's square travels to the GPU (cut at the edges, where nothing was erased), unless it
    // wrapped round a seam.
    const bool inside = x - reach >= 0 && y - reach >= 0 && x + reach < w && y + reach < h;
    if (inside || !texture.repeat)
        texture.applyRect({x - reach, y - reach, 2 * reach + 1, 2 * reach + 1});
    else
        texture.apply();
    return count > 0 ? opacitySum / static_cast<float>(count) : 0.0f;
}

void PeelController::Clean(std::string_view logText) {
    if (!logText.empty()) engine::Log::info(logText);
    if (currentPeel) {
        // Links the last two units, as no later split will do it; OnTouch links the older pair at
        // each split. Without a ribbon nothing is dropped, so update can call this on each idle
        // frame.
        if (oldPeel) currentPeel->SetFollower(*oldPeel);
        if (engine::Transform* main = currentPeel->mainTransform.get()) {
            auto* body = main->gameObject()->addComponent<engine::Rigidbody>();
            body->addForce(Vec3(0, 0, -1), engine::ForceMode::Impulse);
        }
    }
    // Released newest first, since currentPeel was given a raw pointer to oldPeel.
    currentPeel.reset();
    oldPeel.reset();
    olderPeel.reset();
}
