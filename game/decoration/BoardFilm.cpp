#include "game/decoration/BoardFilm.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/cake/PeelController.h"

using engine::Color;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float TWO_PI = 6.28318530718f;

// Planar mapping over the ring's bounding square: u along x, v along z.
Vec2 ringUv(float x, float z, float outerRadius) {
    return Vec2((x / outerRadius + 1.0f) * 0.5f, (z / outerRadius + 1.0f) * 0.5f);
}

// Triangle a, b, c with its front (clockwise, the winding whose face normal the mesh computes) upward.
void addUpTriangle(engine::Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vec3 face = glm::cross(mesh.vertices[b] - mesh.vertices[a], mesh.vertices[c] - mesh.vertices[a]);
    if (face.y < 0.0f) std::swap(b, c);
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// A unit box, the default ribbon strip: stretched to length along x, width along y, thickness along z.
std::shared_ptr<engine::Mesh> makeUnitBox() {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = "PeelStrip";
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            Vec3 n(0.0f);
            n[axis] = side;
            const Vec3 u = axis == 0 ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
            const Vec3 v = glm::cross(n, u);
            const auto base = static_cast<std::uint32_t>(mesh->vertices.size());
            for (const Vec2 corner : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)}) {
                mesh->vertices.push_back(0.5f * (n + corner.x * u + corner.y * v));
                mesh->normals.push_back(n);
                mesh->uv.push_back((corner + 1.0f) * 0.5f);
            }
            // Fronts outward: cross(u, v) is n.
            mesh->indices.insert(mesh->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }
    mesh->recalculateBounds();
    return mesh;
}

// The first column in [from, to) where `reached` holds, for a test that turns true once and stays so.
template <class Test>
int firstColumn(int from, int to, Test reached) {
    while (from < to) {
        const int mid = from + (to - from) / 2;
        if (reached(mid))
            to = mid;
        else
            from = mid + 1;
    }
    return from;
}

template <class T>
T* getOrAdd(engine::GameObject& object) {
    if (T* existing = object.getComponent<T>()) return existing;
    return object.addComponent<T>();
}

}  // namespace

void BoardFilm::reflect(engine::Reflector& r) {
    r.value("innerRadius", innerRadius);
    r.value("outerRadius", outerRadius);
    r.value("lift", lift);
    r.value("filmColor", filmColor);
    r.value("layerName", layerName);
    r.value("textureSize", textureSize);
    r.value("segments", segments);
    r.asset("peelPrefab", peelPrefab);
}

std::shared_ptr<engine::Mesh> BoardFilm::makeRing(float innerRadius, float outerRadius, float lift, int segments) {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = "BoardFilm";
    segments = std::max(segments, 3);
    for (int k = 0; k < segments; ++k) {
        const float angle = TWO_PI * static_cast<float>(k) / static_cast<float>(segments);
        const float c = std::cos(angle), s = std::sin(angle);
        for (float radius : {innerRadius, outerRadius}) {
            mesh->vertices.emplace_back(radius * c, lift, radius * s);
            mesh->normals.emplace_back(0, 1, 0);
            mesh->uv.push_back(ringUv(radius * c, radius * s, outerRadius));
        }
    }
    for (int k = 0; k < segments; ++k) {
        const auto i0 = static_cast<std::uint32_t>(2 * k), o0 = i0 + 1;
        const auto i1 = static_cast<std::uint32_t>(2 * ((k + 1) % segments)), o1 = i1 + 1;
        addUpTriangle(*mesh, i0, o0, o1);
        addUpTriangle(*mesh, i0, o1, i1);
    }
    mesh->recalculateBounds();
    return mesh;
}

std::shared_ptr<engine::Texture> BoardFilm::makeFilmTexture(int size, float innerRadius, float outerRadius,
                                                            const Color& color, int* filmPixels) {
    size = std::clamp(size, 8, 2048);
    auto texture = std::make_shared<engine::Texture>(size, size, Color(0.0f));
    texture->name = "BoardFilm";
    // The pixel centres on the board, as ringUv maps them.
    std::vector<float> at(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i)
        at[static_cast<size_t>(i)] = ((static_cast<float>(i) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f) * outerRadius;
    // The sheen runs along diagonals, so each diagonal's two colours (inside and on the cut edge) are
    // worked out once, not per pixel.
    const size_t diagonals = static_cast<size_t>(2 * size - 1);
    std::vector<engine::Rgba8> inside(diagonals), edge(diagonals);
    for (size_t k = 0; k < diagonals; ++k) {
        const float diagonal = ((static_cast<float>(k) + 1.0f) / static_cast<float>(size) * 2.0f - 2.0f) * outerRadius;
        const float stripe = 0.5f + 0.5f * std::sin(diagonal * 9.0f);
        const float sheen = 0.18f * std::pow(stripe, 6.0f);
        for (const float rim : {0.0f, 0.15f}) {  // the film's cut edge catches light
            const Color c(std::min(1.0f, color.r + sheen), std::min(1.0f, color.g + sheen),
                          std::min(1.0f, color.b + sheen), std::min(1.0f, color.a + sheen * 0.5f + rim));
            (rim > 0.0f ? edge : inside)[k] = engine::toRgba8(c);
        }
    }
    // A little margin past both edges, so the brush finds film right up to the rims.
    const float nearest = innerRadius - 0.02f, farthest = outerRadius + 0.02f, rimFrom = outerRadius - 0.04f;
    // Film pixels (alpha above 25) on the diagonals before each one, so a run counts them at once.
    auto countsBefore = [](const std::vector<engine::Rgba8>& colors) {
        std::vector<int> before(colors.size() + 1, 0);
        for (size_t k = 0; k < colors.size(); ++k) before[k + 1] = before[k] + (colors[k].a > 25 ? 1 : 0);
        return before;
    };
    const std::vector<int> insideBefore = countsBefore(inside), edgeBefore = countsBefore(edge);
    std::vector<engine::Rgba8>& pixels = texture->pixels();
    int opaque = 0;
    // Pixel (i, j) lies on diagonal i + j, so a run of a row is a run of the diagonals' colours.
    auto fill = [&](int j, int from, int to, const std::vector<engine::Rgba8>& colors, const std::vector<int>& before) {
        if (from >= to) return;
        const auto first = static_cast<size_t>(from + j), last = static_cast<size_t>(to + j);
        std::copy(colors.begin() + static_cast<std::ptrdiff_t>(first), colors.begin() + static_cast<std::ptrdiff_t>(last),
                  pixels.begin() + static_cast<std::ptrdiff_t>(j) * size + from);
        opaque += before[last] - before[first];
    };
    // Along a row the distance from the centre falls to the middle column and rises after it, so each
    // half holds one run of rim and one of inside; their ends are found by bisection with the very tests
    // a pixel would get.
    const bool rising = at.back() >= at.front();  // a negative radius mirrors the board
    const int middle = firstColumn(0, size, [&](int i) {
        const float x = at[static_cast<size_t>(i)];
        return rising ? x >= 0.0f : x <= 0.0f;
    });
    for (int j = 0; j < size; ++j) {
        const float z = at[static_cast<size_t>(j)];
        auto radius = [&](int i) {
            const float x = at[static_cast<size_t>(i)];
            return std::sqrt(x * x + z * z);
        };
        const int lFar = firstColumn(0, middle, [&](int i) { return !(radius(i) > farthest); });
        const int lRim = firstColumn(0, middle, [&](int i) { return !(radius(i) > rimFrom); });
        const int lNear = firstColumn(0, middle, [&](int i) { return radius(i) < nearest; });
        fill(j, lFar, std::min(lRim, lNear), edge, edgeBefore);
        fill(j, std::max(lFar, lRim), lNear, inside, insideBefore);
        const int rNear = firstColumn(middle, size, [&](int i) { return !(radius(i) < nearest); });
        const int rRim = firstColumn(middle, size, [&](int i) { return radius(i) > rimFrom; });
        const int rFar = firstColumn(middle, size, [&](int i) { return radius(i) > farthest; });
        fill(j, rNear, std::min(rRim, rFar), inside, insideBefore);
        fill(j, std::max(rNear, rRim), rFar, edge, edgeBefore);
    }
    if (filmPixels) *filmPixels = opaque;
    return texture;
}

std::shared_ptr<engine::Template> BoardFilm::defaultStrip() {
    engine::GameObject* strip = world()->createObject("PeelStrip");
    auto* renderer = strip->addComponent<engine::MeshRenderer>();
    renderer->mesh = makeUnitBox();
    renderer->sharedMaterial = std::make_shared<engine::Material>();
    renderer->sharedMaterial->name = "PeelStrip";
    renderer->castShadows = false;
    std::shared_ptr<engine::Template> strips = engine::Template::fromObject(strip);
    world()->destroyImmediate(strip);
    return strips;
}

void BoardFilm::awake() {
    const int layer = engine::Layers::nameToLayer(layerName);
    if (layer < 0) engine::Log::error("BoardFilm " + name() + ": no layer named " + layerName);

    // The film and the peeled ribbons live on children, so the film can sit on the board object itself;
    // a copy of a live film finds them there and reuses them.
    engine::GameObject* film = childNamed("Film");
    film->setLayer(std::max(layer, 0));
    engine::GameObject* ribbons = childNamed("PeeledFilm");

    std::shared_ptr<engine::Mesh> ring = makeRing(innerRadius, outerRadius, lift, segments);
    std::shared_ptr<engine::Texture> texture =
        makeFilmTexture(textureSize, innerRadius, outerRadius, filmColor, &filmPixels_);

    auto material = std::make_shared<engine::Material>();
    material->name = "BoardFilm";
    material->shader = "Standard";
    material->mainTexture = texture;
    material->renderQueue = 3000;  // see-through: drawn after the board

    auto* renderer = getOrAdd<engine::MeshRenderer>(*film);
    renderer->mesh = ring;
    renderer->setSharedMaterial(material);
    renderer->castShadows = false;
    getOrAdd<engine::MeshCollider>(*film)->setMesh(ring);

    PeelController* peel = getOrAdd<PeelController>(*film);
    peel->mat = material;
    peel->tex0 = texture;
    peel->hitLayer = engine::Layers::maskOf(film->layer());
    peel->occludingLayers = (engine::Layers::getMask("Default") | engine::Layers::getMask("PaintLayer") |
                             engine::Layers::getMask("PaintLayer2") | engine::Layers::getMask("Icing")) &
                            ~peel->hitLayer;
    if (peelPrefab)
        peel->peelPrefab = peelPrefab;
    else if (!peel->peelPrefab)
        peel->peelPrefab = defaultStrip();
    peel->ribbonRoot = ribbons->transform();
    peel->makeWorkingCopy();
    peel_ = peel;
}

engine::GameObject* BoardFilm::childNamed(const char* childName) {
    if (engine::Transform* t = transform()->find(childName)) return t->gameObject();
    return world()->createObject(childName, transform());
}

void BoardFilm::start() {
    if (peel_ && !peel_->cam) peel_->cam = engine::Camera::main();
}

float BoardFilm::remainingFraction() const {
    if (!peel_ || !peel_->workingTexture() || filmPixels_ == 0) return 1.0f;
    int left = 0;
    for (const engine::Rgba8& p : peel_->workingTexture()->pixels()) left += p.a > 25 ? 1 : 0;
    return static_cast<float>(left) / static_cast<float>(filmPixels_);
}
