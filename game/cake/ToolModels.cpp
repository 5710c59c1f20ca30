/*
 * Makes the tool's meshes, materials and hover animation in code and assembles them into a working
 * tool. The tube-shaped parts go through loft, while the blade and the landing spot are stitched
 * by hand; addFacing settles the winding in both cases. ToolModels::build hangs the parts under
 * two separate objects, an unseen target that carries the controller and a visible tool under the
 * turntable, and wires the controller to both. Names and offsets are shared between functions, so
 * a change in one often needs its match in another.
 */
#include "game/cake/ToolModels.h"

#include <cmath>
#include <numbers>

#include "engine/anim/Animator.h"
#include "engine/core/Layers.h"
#include "engine/render/MeshRenderer.h"
#include "game/cake/ToolBehaviourController.h"

using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Appends a triangle wound so that its face points along `outward`.
void addFacing(engine::Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vec3& outward) {
    // Only the sign of the dot product counts, so `outward` may have any length. Swapping two
    // corners reverses the face; a triangle without area gives 0 and stays as it is.
    const Vec3 face = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
    if (glm::dot(face, outward) < 0.0f) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

// Rings of `outline` points (x, y across the axis) placed along +Z, each scaled and lifted, stitched
// into a tube; the last ring is closed by a cap. Seams share no vertices so normals stay smooth around.
std::shared_ptr<engine::Mesh> loft(const std::vector<Vec2>& outline, const std::vector<Vec3>& rings, bool capEnd) {
    auto m = std::make_shared<engine::Mesh>();
    const auto n = static_cast<std::uint32_t>(outline.size());
    for (const Vec3& ring : rings)  // x: scale, y: unused, z: height
        for (const Vec2& p : outline) m->vertices.push_back(Vec3(p * ring.x, ring.z));
    // Point i of ring r has index r * n + i. The test adds to r rather than subtracting from the
    // size, which would wrap around for an empty list.
    for (std::uint32_t r = 0; r + 1 < rings.size(); ++r)
        for (std::uint32_t i = 0; i < n; ++i) {
            // The modulo closes the ring: with n = 28, r = 0 and i = 27, a is 27, b is 0, c is 55
            // and d is 28.
            const std::uint32_t a = r * n + i, b = r * n + (i + 1) % n, c = a + n, d = b + n;
            const Vec3 centre(0.0f, 0.0f, 0.5f * (m->vertices[a].z + m->vertices[c].z));
            // Twice the way from the axis to the middle of the quad's diagonal. The heights
            // cancel, so it points straight out from the axis whether the tube widens or narrows.
            const Vec3 out = m->vertices[a] + m->vertices[d] - 2.0f * centre;
            addFacing(*m, a, b, d, out);
            addFacing(*m, a, d, c, out);
        }
    // The cap is a fan that reuses the last ring and adds a single centre vertex. The first ring
    // is left open, so each user has to hide that end or accept the opening.
    if (capEnd) {
        const auto centre = static_cast<std::uint32_t>(m->vertices.size());
        m->vertices.push_back(Vec3(0.0f, 0.0f, rings.back().z));
        const std::uint32_t last = static_cast<std::uint32_t>(rings.size() - 1) * n;
        for (std::uint32_t i = 0; i < n; ++i) addFacing(*m, centre, last + i, last + (i + 1) % n, Vec3(0, 0, 1));
    }
    m->recalculateNormals();
    m->uv.assign(m->vertices.size(), Vec2(0.0f));
    m->recalculateBounds();
    return m;
}

// Stops one step short of the full turn: the users join the last point back to the first by
// modulo, and a repeated point would leave a sliver without area.
std::vector<Vec2> circle(int count) {
    std::vector<Vec2> out;
    for (int i = 0; i < count; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(count);
        out.push_back(Vec2(std::cos(a), std::sin(a)));
    }
    return out;
}

std::shared_ptr<engine::Material> glossy(const engine::Color& c, float gloss) {
    auto m = std::make_shared<engine::Material>();
    m->shader = "Standard";
    m->setColor(c);
    m->setFloat("_Glossiness", gloss);
    return m;
}

// The new object keeps its default local pose; a caller that needs it elsewhere moves it through
// the returned renderer, as build does with the handle.
engine::MeshRenderer* part(engine::World& world, const char* name, engine::Transform* parent,
                           std::shared_ptr<engine::Mesh> mesh, std::shared_ptr<engine::Material> material) {
    engine::GameObject* g = world.createObject(name, parent);
    g->setLayer(engine::Layers::nameToLayer("Tool"));  // drawn by the tool camera, over every view
    auto* r = g->addComponent<engine::MeshRenderer>();
    r->mesh = std::move(mesh);
    r->setSharedMaterial(std::move(material));
    r->receiveShadows = false;
    // A tool hovers well off the cake at times; its cast shadow then lands far from it as a dark blob.
    r->castShadows = false;
    return r;
}

}  // namespace

std::shared_ptr<engine::Mesh> ToolModels::starNozzle() {
    // Eight points, tapering to the tip; the tip ring sits at the origin.
    std::vector<Vec2> star;
    for (int i = 0; i < 16; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 16.0f;
        // Even points lie on the tips and odd ones in the valleys. A ring's scale is therefore the
        // tip radius: at 0.012 the valleys lie at about 0.0074.
        const float r = i % 2 == 0 ? 1.0f : 0.62f;
        star.push_back(Vec2(std::cos(a), std::sin(a)) * r);
    }
    // Open at both ends. The wide end reaches z = 0.07 while the bag starts at 0.065 with a larger
    // radius, so the bag covers the joint; change the two profiles together.
    auto m = loft(star, {{0.012f, 0, 0.0f}, {0.018f, 0, 0.03f}, {0.026f, 0, 0.07f}}, false);
    m->name = "star nozzle";
    return m;
}

std::shared_ptr<engine::Mesh> ToolModels::pipingBag() {
    // From the nozzle's collar out to a full bag, gathered and twisted shut at the top.
    const std::vector<Vec3> profile{{0.028f, 0, 0.065f}, {0.05f, 0, 0.12f}, {0.1f, 0, 0.24f}, {0.135f, 0, 0.36f},
                                    {0.14f, 0, 0.44f},   {0.11f, 0, 0.52f}, {0.05f, 0, 0.57f}, {0.02f, 0, 0.62f}};
    // Only the gathered top is capped; the lower end stays open around the nozzle.
    auto m = loft(circle(28), profile, true);
    m->name = "piping bag";
    return m;
}

std::shared_ptr<engine::Mesh> ToolModels::spatulaBlade() {
    // A long rounded blade lying in the XY plane (flat on the surface), thin along Z, its far end
    // rising through an offset neck toward the handle.
    auto m = std::make_shared<engine::Mesh>();
    const float halfWidth = 0.045f, halfThick = 0.003f;
    std::vector<Vec2> outline;
    const float tipR = halfWidth;
    // Half a circle from pi to 2 pi: it starts at (-0.045, -0.14), passes the tip at (0, -0.185)
    // and ends at (0.045, -0.14). The four points after it carry on around the same way, giving 15
    // in all.
    for (int i = 0; i <= 10; ++i) {  // rounded tip at -y
        const float a = kPi + kPi * static_cast<float>(i) / 10.0f;
        outline.push_back(Vec2(std::cos(a) * tipR, -0.14f + std::sin(a) * tipR));
    }
    outline.push_back(Vec2(halfWidth, 0.1f));
    outline.push_back(Vec2(0.012f, 0.14f));
    outline.push_back(Vec2(-0.012f, 0.14f));
    outline.push_back(Vec2(-halfWidth, 0.1f));
    const auto n = static_cast<std::uint32_t>(outline.size());
    for (float z : {halfThick, -halfThick})
        for (const Vec2& p : outline) m->vertices.push_back(Vec3(p, z));
    // The upper outline takes indices 0 to 14, the lower one 15 to 29, and the two face centres 30
    // and 31. That is why n + i below is the point straight under i.
    const auto centreTop = static_cast<std::uint32_t>(m->vertices.size());
    m->vertices.push_back(Vec3(0, 0, halfThick));
    m->vertices.push_back(Vec3(0, 0, -halfThick));
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t j = (i + 1) % n;
        addFacing(*m, centreTop, i, j, Vec3(0, 0, 1));
        addFacing(*m, centreTop + 1, n + i, n + j, Vec3(0, 0, -1));
        // The sum of an edge's two ends points away from the origin. This, like the fans around
        // the centres, relies on the outline being convex with the origin inside it.
        const Vec3 out(m->vertices[i].x + m->vertices[j].x, m->vertices[i].y + m->vertices[j].y, 0.0f);
        addFacing(*m, i, j, n + j, out);
        addFacing(*m, i, n + j, n + i, out);
    }
    // The neck: a short bar from the blade's end up and back toward the handle.
    const auto neck = static_cast<std::uint32_t>(m->vertices.size());
    // The start lies inside the blade, which ends at y = 0.14, and the end is where build puts the
    // handle. Both ends of the bar are left without caps.
    const Vec3 from(0, 0.13f, 0.0f), to(0, 0.2f, 0.07f);
    const Vec3 along = engine::safeNormalize(to - from), side(1, 0, 0), up = glm::cross(along, side);
    for (const Vec3& end : {from, to})
        for (int i = 0; i < 8; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / 8.0f;
            m->vertices.push_back(end + (side * std::cos(a) + up * std::sin(a)) * 0.008f);
        }
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint32_t a = neck + i, b = neck + (i + 1) % 8;
        // Both corners belong to the ring at `from`, so the result points out from the bar's axis.
        const Vec3 out = m->vertices[a] + m->vertices[b] - 2.0f * from;
        addFacing(*m, a, b, b + 8, out);
        addFacing(*m, a, b + 8, a + 8, out);
    }
    m->recalculateNormals();
    m->uv.assign(m->vertices.size(), Vec2(0.0f));
    m->recalculateBounds();
    m->name = "spatula blade";
    return m;
}

// The open first ring, of radius 0.012, takes in the end of the neck, of radius 0.008.
std::shared_ptr<engine::Mesh> ToolModels::spatulaHandle() {
    // Along +Z from the neck's end, rounded at the butt; placed by its parent.
    auto m = loft(circle(20), {{0.012f, 0, 0.0f}, {0.02f, 0, 0.02f}, {0.022f, 0, 0.2f}, {0.018f, 0, 0.24f}}, true);
    m->name = "spatula handle";
    return m;
}

std::shared_ptr<engine::Mesh> ToolModels::landingSpot() {
    // Rings from the centre out: a pale spot where the cream lands inside a soft shade that fades out.
    struct Ring {
        float radius;
        engine::Color color;
    };
    const engine::Color shade(0.3f, 0.14f, 0.18f, 0.0f);
    // Radii are fractions of kRadius, so the pale spot reaches 0.048 and the shade 0.12. The
    // outermost ring keeps the shade's colour and drops only its alpha, so the edge fades without
    // changing hue.
    const Ring rings[] = {{0.0f, {1, 1, 1, 0.9f}},
                          {0.4f, {1, 1, 1, 0.8f}},
                          {0.55f, {shade.r, shade.g, shade.b, 0.38f}},
                          {1.0f, shade}};
    constexpr int kSides = 24;
    constexpr float kRadius = 0.12f;
    auto m = std::make_shared<engine::Mesh>();
    for (const Ring& ring : rings)
        for (const Vec2& p : circle(kSides)) {
            m->vertices.push_back(Vec3(p * ring.radius * kRadius, 0.0f));
            m->colors.push_back(ring.color);
        }
    // The first ring has radius 0, so its 24 points coincide. In the innermost band one triangle
    // of each pair has no area and the other forms the slice.
    for (std::uint32_t r = 0; r + 1 < std::size(rings); ++r)
        for (std::uint32_t i = 0; i < kSides; ++i) {
            const std::uint32_t a = r * kSides + i, b = r * kSides + (i + 1) % kSides;
            addFacing(*m, a, b, b + kSides, Vec3(0, 0, 1));
            addFacing(*m, a, b + kSides, a + kSides, Vec3(0, 0, 1));
        }
    // Set by hand since the disc is flat. It faces +Z, the axis that placeMarker turns along the
    // surface normal.
    m->normals.assign(m->vertices.size(), Vec3(0, 0, 1));
    m->uv.assign(m->vertices.size(), Vec2(0.5f));
    m->recalculateBounds();
    m->name = "landing spot";
    return m;
}

std::shared_ptr<engine::AnimatorController> ToolModels::hoverAnimation() {
    auto c = std::make_shared<engine::AnimatorController>();
    c->name = "tool hover";
    // The name has to match the one UpdateToolVisual sets, and the "model" path in the keys has to
    // match the child object that build creates under the animated tool.
    c->parameters.push_back({"hover", engine::AnimatorParameter::Type::Bool, false});
    engine::AnimationClip down{"down", 1.0f, true, {}, {}};
    down.key("model", engine::AnimatedProperty::Position, 0.0f, engine::Vec4(0.0f));
    engine::AnimationClip hover{"hover", 1.4f, true, {}, {}};
    // The first and last keys are equal, so the float from 0.06 up to 0.1 and back repeats without
    // a jump.
    hover.key("model", engine::AnimatedProperty::Position, 0.0f, engine::Vec4(0, 0, 0.06f, 0))
        .key("model", engine::AnimatedProperty::Position, 0.7f, engine::Vec4(0, 0, 0.1f, 0))
        .key("model", engine::AnimatedProperty::Position, 1.4f, engine::Vec4(0, 0, 0.06f, 0));
    c->addState("down", down);
    c->addState("hover", hover);
    // Lifting off blends over 0.15 s, setting down over 0.1 s, so the tool meets the cake a little
    // faster than it leaves it.
    c->addTransition("down", "hover").whenBool("hover", true).crossfade(0.15f);
    c->addTransition("hover", "down").whenBool("hover", false).crossfade(0.1f);
    return c;
}

ToolBehaviourController* ToolModels::build(engine::World& world, engine::Camera* camera, engine::Transform* turntable) {
    // The controller's awake reads IceBagColorRenderer, which is assigned only after the component
    // has been added; adding and wiring therefore both happen before endConstruction.
    world.beginConstruction();
    engine::GameObject* target = world.createObject("tool target");
    // Kept apart from the target, which has no parent here: the controller eases this object in
    // the turntable's frame.
    engine::GameObject* tool = world.createObject("tool", turntable);
    engine::GameObject* model = world.createObject("model", tool->transform());

    engine::GameObject* bag = world.createObject("piping bag", model->transform());
    // The nozzle's tip is at the bag's origin, so the lean pivots about the tip and leaves it on
    // the target point.
    bag->transform()->setLocalRotation(engine::angleAxis(-38.0f, Vec3(1, 0, 0)));  // leans back along the stroke
    // White to begin with; this renderer becomes IceBagColorRenderer, and the controller tints it
    // with the picked icing.
    auto* cloth = part(world, "bag", bag->transform(), pipingBag(), glossy(engine::Color(1, 1, 1, 1), 0.35f));
    part(world, "nozzle", bag->transform(), starNozzle(), glossy(engine::Color(0.78f, 0.8f, 0.84f, 1), 0.95f));

    engine::GameObject* spatula = world.createObject("spatula", model->transform());
    part(world, "blade", spatula->transform(), spatulaBlade(), glossy(engine::Color(0.8f, 0.82f, 0.86f, 1), 0.95f));
    engine::MeshRenderer* handle = part(world, "handle", spatula->transform(), spatulaHandle(),
                                        glossy(engine::Color(0.93f, 0.5f, 0.58f, 1), 0.5f));
    // The same point as the neck's end in spatulaBlade; the two have to move together.
    handle->transform()->setLocalPosition(Vec3(0, 0.2f, 0.07f));
    handle->transform()->setLocalRotation(engine::angleAxis(-35.0f, Vec3(1, 0, 0)));

    auto spotMaterial = std::make_shared<engine::Material>();
    spotMaterial->shader = "Sprite";
    spotMaterial->renderQueue = 3000;
    spotMaterial->setColor(engine::Color(1.0f));
    // A child of the target, whose scale is 1 whenever it sits on the cake, so the spot shows at
    // its modelled size.
    engine::GameObject* spot = world.createObject("nozzle marker", target->transform());
    part(world, "spot", spot->transform(), landingSpot(), spotMaterial);
    // Hidden until placeMarker gets a hit while cream is being piped.
    spot->setActive(false);

    auto* hover = tool->addComponent<engine::Animator>();
    hover->controller = hoverAnimation();
    auto* controller = target->addComponent<ToolBehaviourController>();
    controller->cam = camera;
    controller->hoverAnim = hover;
    controller->IceBagColorRenderer = cloth;
    controller->creamerObject = bag;
    controller->spatulaObject = spatula;
    controller->targetTrans = target->transform();
    controller->visualTrans = tool->transform();
    controller->nozzleMarker = spot;
    world.endConstruction();
    return controller;
}
