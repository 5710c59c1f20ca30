/*
 * Builds a small cake scene entirely in code. The mesh makers turn a profile or a path into
 * vertices, normals, uvs and indices, and cream colour is then stored per vertex as channel
 * weights that go with one shared cake material. buildDemoScene ties these together: it makes the
 * board, paints the cake, lays piped tubes on top, then hangs camera and light on a turning rig.
 * The painted mesh is cloned near the end for the preview, so painting has to come first. Layer
 * names keep the two cameras' views apart.
 */
#include "tests/support/DemoScene.h"

#include <cmath>

#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"

namespace demo {

using namespace engine;

namespace {

constexpr float kPi = 3.14159265358979f;

// Turns its object about the vertical axis, like the game's turntable rig.
class DemoTurntable : public Component {
public:
    const char* typeName() const override { return "DemoTurntable"; }
    // At 24 degrees a second a full turn takes 15 seconds.
    float degreesPerSecond = 24.0f;

protected:
    // Scaling by the frame's time keeps the speed the same at any frame rate.
    void update() override { transform()->rotate(Vec3(0.0f, degreesPerSecond * Time::deltaTime(), 0.0f)); }
};

// Takes channels of 0 to 255 and does not clamp them; alpha is always 1.
Color rgb(int r, int g, int b) { return Color(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f); }

// Cream channels: 0 pink swirl on top, 1 white band at the top edge, 2 berry drips down the side.
void paintCream(Mesh& mesh, float height) {
    // One weight colour per vertex, starting from no cream. The height passed in must be that of
    // the mesh, since the top and the white band are measured down from it.
    mesh.colors.assign(mesh.vertices.size(), Color(0.0f));
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vec3 p = mesh.vertices[i];
        const float r = std::sqrt(p.x * p.x + p.z * p.z);
        const float a = std::atan2(p.z, p.x);
        Color w(0.0f);
        if (p.y > height - 0.02f) {
            // The angle is doubled, a whole multiple, so the jump of atan2 from pi to -pi leaves
            // no seam in the swirl.
            const float swirl = std::sin(r * 16.0f - a * 2.0f);
            // tanh squeezes the sine into nearly flat stripes with narrow soft borders: a swirl of
            // 0.5 gives tanh(3), about 0.995, and so a weight of about 0.998.
            w.r = 0.5f + 0.5f * std::tanh(swirl * 6.0f);
        }
        // Whole multiples of the angle again, so the ragged edge closes on itself. The length
        // stays between -0.03 and 0.23; where it falls to -0.02 or below, the white vanishes even
        // at full height.
        const float dripLength = 0.10f + 0.08f * std::sin(a * 7.0f) + 0.05f * std::sin(a * 13.0f + 1.0f);
        const float depth = height - p.y;
        // Full white down to dripLength, then a fade over 0.02: a length of 0.10 is solid to depth
        // 0.10 and gone at 0.12. The second factor keeps the middle of the top free, rising from 0
        // at radius 0.55 to 1 at 0.65. The weights are independent and may add up to more than 1.
        w.g = std::clamp(1.0f - (depth - dripLength) / 0.02f, 0.0f, 1.0f) * std::clamp((r - 0.55f) / 0.1f, 0.0f, 1.0f);
        // A level band centred at 35% of the height, 0.28 on a cake of 0.8, fading to nothing
        // 0.035 above and below.
        w.b = std::clamp(1.0f - std::abs(p.y - height * 0.35f) / 0.035f, 0.0f, 1.0f);
        mesh.colors[i] = w;
    }
    mesh.markChanged(MeshColors);
}

std::shared_ptr<Material> cakeMaterial() {
    auto m = std::make_shared<Material>();
    m->name = "DemoCake";
    m->shader = "Cake";
    m->setColor("_Color0", rgb(250, 226, 196));  // sponge-coloured base cream
    m->setColor("_Color1", rgb(246, 160, 186));  // strawberry
    m->setColor("_Color2", rgb(255, 251, 246));  // whipped white
    m->setColor("_Color3", rgb(158, 58, 92));    // berry
    m->setColor("_Color4", rgb(140, 200, 190));  // mint
    m->setFloat("_Glossiness", 0.6f);
    return m;
}

GameObject* addMesh(World& world, const char* name, Transform* parent, std::shared_ptr<Mesh> mesh,
                    std::shared_ptr<Material> material, const char* layer) {
    GameObject* o = world.createObject(name, parent);
    o->setLayer(Layers::nameToLayer(layer));
    auto* r = o->addComponent<MeshRenderer>();
    r->mesh = std::move(mesh);
    r->setSharedMaterial(std::move(material));
    return o;
}

// A piped rope of cream round the top edge: a small helix riding on a circle.
std::vector<Vec3> ropePath(float radius, float y, int points) {
    // Returns points + 1 positions, the last falling on the first so that the rope closes. The
    // helix winds 36 times round the circle, so 720 points give 20 for each winding; far fewer
    // would make it angular. points must be above zero.
    std::vector<Vec3> path;
    for (int i = 0; i <= points; ++i) {
        const float t = static_cast<float>(i) / points * 2.0f * kPi;
        const float wobble = 0.035f;
        const float r = radius + wobble * std::cos(t * 36.0f);
        path.emplace_back(r * std::cos(t), y + wobble * std::sin(t * 36.0f), r * std::sin(t));
    }
    return path;
}

}  // namespace

std::shared_ptr<Mesh> makeLatheMesh(const std::vector<Vec2>& profile, int sides) {
    auto mesh = std::make_shared<Mesh>();
    const int columns = sides + 1;  // the seam is doubled so uv runs 0..1
    const int rows = static_cast<int>(profile.size());
    std::vector<float> along(rows, 0.0f);
    // Distance along the profile, not the row number, drives the second uv coordinate, so unevenly
    // spaced points do not stretch a texture. A profile without length divides by 1 instead of 0.
    for (int k = 1; k < rows; ++k) along[k] = along[k - 1] + glm::length(profile[k] - profile[k - 1]);
    const float total = rows > 1 && along.back() > 0 ? along.back() : 1.0f;
    for (int k = 0; k < rows; ++k) {
        // The tangent spans both neighbours, which rounds the shading over corners; at the ends
        // the point itself stands in for the missing neighbour.
        const Vec2 prev = profile[std::max(k - 1, 0)], next = profile[std::min(k + 1, rows - 1)];
        const Vec2 tangent = next - prev;
        // Turning the tangent by a right angle points outward only if the profile runs bottom to
        // top: a rising side (0, 1) gives (1, 0), and a top running inward (-1, 0) gives (0, 1),
        // straight up.
        const Vec2 n2 = glm::length(tangent) > 0 ? glm::normalize(Vec2(tangent.y, -tangent.x)) : Vec2(0.0f, 1.0f);
        for (int j = 0; j < columns; ++j) {
            const float a = static_cast<float>(j) / sides * 2.0f * kPi;
            const float c = std::cos(a), s = std::sin(a);
            mesh->vertices.emplace_back(profile[k].x * c, profile[k].y, profile[k].x * s);
            mesh->normals.push_back(safeNormalize(Vec3(n2.x * c, n2.y, n2.x * s)));
            mesh->uv.emplace_back(static_cast<float>(j) / sides, along[k] / total);
        }
    }
    // Quad (k, j) to (k + 1, j + 1); clockwise seen from outside.
    for (int k = 0; k + 1 < rows; ++k) {
        for (int j = 0; j < sides; ++j) {
            // Vertices lie row by row, so with 96 sides the second row starts at index 97. The
            // doubled seam column lets the last quad use a + 1 without wrapping round.
            const auto a = static_cast<std::uint32_t>(k * columns + j);
            const auto b = static_cast<std::uint32_t>((k + 1) * columns + j);
            const std::uint32_t c = a + 1, d = b + 1;
            mesh->indices.insert(mesh->indices.end(), {a, b, c, c, b, d});
        }
    }
    mesh->markChanged(MeshAll);
    mesh->recalculateBounds();
    return mesh;
}

// The profile climbs the side, rounds the edge and runs in to the axis; there is no underside.
// Rows are close together because cream is stored per vertex and can show no detail finer than
// their spacing. edgeRadius should not exceed radius or height.
std::shared_ptr<Mesh> makeCakeMesh(float radius, float height, float edgeRadius, int sides) {
    std::vector<Vec2> profile;
    const int sideRows = 24;
    for (int i = 0; i <= sideRows; ++i)
        profile.emplace_back(radius, (height - edgeRadius) * static_cast<float>(i) / sideRows);
    const int edgeRows = 10;
    // Starts at 1 because angle 0 would repeat the last point of the side; the top loop skips the
    // end of the arc likewise. For 1.0, 0.8 and 0.12 the arc ends at (0.88, 0.8).
    for (int i = 1; i <= edgeRows; ++i) {
        const float a = static_cast<float>(i) / edgeRows * kPi * 0.5f;
        profile.emplace_back(radius - edgeRadius + edgeRadius * std::cos(a), height - edgeRadius + edgeRadius * std::sin(a));
    }
    const int topRows = 30;
    for (int i = 1; i <= topRows; ++i)
        profile.emplace_back((radius - edgeRadius) * (1.0f - static_cast<float>(i) / topRows), height);
    auto mesh = makeLatheMesh(profile, sides);
    mesh->colors.assign(mesh->vertices.size(), Color(0.0f));
    mesh->markChanged(MeshColors);
    return mesh;
}

std::shared_ptr<Mesh> makeTubeMesh(const std::vector<Vec3>& path, float radius, int sides) {
    auto mesh = std::make_shared<Mesh>();
    const int rings = static_cast<int>(path.size());
    // Too short a path or too few sides gives an empty mesh, not null. It also keeps the later
    // division by rings - 1 away from zero.
    if (rings < 2 || sides < 3) return mesh;
    // A frame carried along the path (no twist from one ring to the next).
    Vec3 tangent = safeNormalize(path[1] - path[0]);
    // Any direction across the path will do to start. Up is swapped for X when the path is nearly
    // vertical, as the cross product would shrink towards zero there.
    Vec3 normal = safeNormalize(glm::cross(tangent, std::abs(tangent.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0)));
    for (int i = 0; i < rings; ++i) {
        const Vec3 next = path[std::min(i + 1, rings - 1)], prev = path[std::max(i - 1, 0)];
        const Vec3 t = safeNormalize(next - prev);
        // Where the neighbouring points coincide there is no direction, so the ring keeps the
        // frame of the one before.
        if (glm::length(t) > 0) {
            // Removing the part of the old normal that lies along the new direction tilts the
            // frame just enough to stay square to the path.
            normal = safeNormalize(normal - t * glm::dot(normal, t));
            tangent = t;
        }
        // The operand order matters: it makes rings run the same way round as in makeLatheMesh, so
        // the same index pattern faces outward. Swapped, the tube would be inside out.
        const Vec3 binormal = glm::cross(normal, tangent);
        for (int j = 0; j < sides; ++j) {
            const float a = static_cast<float>(j) / sides * 2.0f * kPi;
            const Vec3 out = normal * std::cos(a) + binormal * std::sin(a);
            mesh->vertices.push_back(path[i] + out * radius);
            mesh->normals.push_back(out);
            mesh->uv.emplace_back(static_cast<float>(j) / sides, static_cast<float>(i) / (rings - 1));
        }
    }
    for (int i = 0; i + 1 < rings; ++i) {
        for (int j = 0; j < sides; ++j) {
            const auto a = static_cast<std::uint32_t>(i * sides + j);
            const auto b = static_cast<std::uint32_t>((i + 1) * sides + j);
            // A ring has no doubled seam vertex, so the modulo joins its last side to its first
            // vertex.
            const auto c = static_cast<std::uint32_t>(i * sides + (j + 1) % sides);
            const auto d = static_cast<std::uint32_t>((i + 1) * sides + (j + 1) % sides);
            mesh->indices.insert(mesh->indices.end(), {a, b, c, c, b, d});
        }
    }
    // End caps: a centre vertex each, facing back along the path and forward.
    for (int end = 0; end < 2; ++end) {
        const int ring = end == 0 ? 0 : rings - 1;
        const Vec3 facing = end == 0 ? -safeNormalize(path[1] - path[0]) : safeNormalize(path[rings - 1] - path[rings - 2]);
        // Read before the push, so that it is the index the centre vertex is about to get. The rim
        // reuses the vertices of the end ring.
        const auto centre = static_cast<std::uint32_t>(mesh->vertices.size());
        mesh->vertices.push_back(path[ring]);
        mesh->normals.push_back(facing);
        mesh->uv.emplace_back(0.5f, end == 0 ? 0.0f : 1.0f);
        for (int j = 0; j < sides; ++j) {
            const auto a = static_cast<std::uint32_t>(ring * sides + j);
            const auto b = static_cast<std::uint32_t>(ring * sides + (j + 1) % sides);
            // The two caps are seen from opposite directions, so the far one needs its triangles
            // in reverse order.
            if (end == 0)
                mesh->indices.insert(mesh->indices.end(), {centre, a, b});
            else
                mesh->indices.insert(mesh->indices.end(), {centre, b, a});
        }
    }
    mesh->markChanged(MeshAll);
    mesh->recalculateBounds();
    return mesh;
}

void buildDemoScene(World& world) {
    world.beginConstruction();
    const float cakeRadius = 1.0f, cakeHeight = 0.8f;

    auto boardMaterial = std::make_shared<Material>();
    boardMaterial->name = "DemoBoard";
    boardMaterial->setColor(rgb(236, 232, 240));
    boardMaterial->setFloat("_Glossiness", 0.7f);
    // Runs from the centre of the underside out round the rim and back over the top, the order
    // makeLatheMesh needs for outward normals. The top lies at height 0, where the cake stands.
    const std::vector<Vec2> boardProfile = {{0.0f, -0.1f}, {1.55f, -0.1f}, {1.6f, -0.07f}, {1.62f, -0.03f},
                                            {1.6f, 0.0f}, {1.5f, 0.0f}, {0.0f, 0.0f}};
    addMesh(world, "Board", nullptr, makeLatheMesh(boardProfile, 96), boardMaterial, "Board");

    auto cakeMesh = makeCakeMesh(cakeRadius, cakeHeight, 0.12f, 128);
    paintCream(*cakeMesh, cakeHeight);
    auto cream = cakeMaterial();
    addMesh(world, "Cake", nullptr, cakeMesh, cream, "PaintLayer");

    // Piped white rope round the top edge, and a few dots of strawberry cream.
    auto ropeMesh = makeTubeMesh(ropePath(cakeRadius - 0.1f, cakeHeight + 0.02f, 720), 0.045f, 12);
    // makeTubeMesh leaves the colours empty. Full weight in the green channel makes the whole rope
    // the white that paintCream puts there.
    ropeMesh->colors.assign(ropeMesh->vertices.size(), Color(0.0f, 1.0f, 0.0f, 0.0f));
    addMesh(world, "Rope", nullptr, ropeMesh, cream, "Icing");
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) / 8 * 2.0f * kPi;
        std::vector<Vec3> swirl;
        for (int k = 0; k <= 40; ++k) {
            const float t = static_cast<float>(k) / 40;
            // The radius shrinks to 0 at the last point, so 14 radians, a little over two turns,
            // wind up into a tip on the axis of the dot.
            const float r = 0.07f * (1.0f - t);
            swirl.emplace_back(0.55f * std::cos(a) + r * std::cos(t * 14.0f), cakeHeight + 0.03f + t * 0.12f,
                               0.55f * std::sin(a) + r * std::sin(t * 14.0f));
        }
        auto dot = makeTubeMesh(swirl, 0.04f, 10);
        dot->colors.assign(dot->vertices.size(), Color(1.0f, 0.0f, 0.0f, 0.0f));
        addMesh(world, "Swirl", nullptr, dot, cream, "Icing");
    }

    // The turntable: the rig turns, carrying camera and light, so on screen the cake turns.
    GameObject* rig = world.createObject("Turntable");
    rig->addComponent<DemoTurntable>();
    GameObject* cam = world.createObject("Main Camera", rig->transform());
    cam->setTag("MainCamera");
    cam->transform()->setLocalPosition(Vec3(0.0f, 3.4f, -5.6f));
    // The target lies on the axis of the rig, so the cake stays centred while the camera circles
    // it.
    cam->transform()->lookAt(Vec3(0.0f, 0.35f, 0.0f));
    auto* camera = cam->addComponent<Camera>();
    camera->fieldOfView = 42.0f;
    // The target copy stands in the same place as the cake, so this camera must leave its layer
    // out.
    camera->cullingMask = ~Layers::getMask("SecondaryOnly");
    camera->backgroundGradient = true;
    camera->gradientTop = rgb(255, 236, 226);
    camera->gradientBottom = rgb(212, 186, 214);

    GameObject* lightObject = world.createObject("Light", rig->transform());
    lightObject->transform()->setLocalRotation(lookRotation(Vec3(0.6f, -0.8f, 0.45f)));
    auto* light = lightObject->addComponent<Light>();
    light->color = rgb(255, 246, 236);
    light->intensity = 1.15f;
    light->ambient = rgb(136, 126, 150);
    light->specular = 0.55f;

    // Target preview: a copy of the cake seen from above by a corner camera that draws nothing else.
    addMesh(world, "Target", nullptr, cakeMesh->clone(), cream, "SecondaryOnly");
    // Has no parent, unlike the main camera, so the preview stays still while the rig turns.
    GameObject* preview = world.createObject("Preview Camera");
    preview->transform()->setPosition(Vec3(0.0f, 4.2f, -1.6f));
    preview->transform()->lookAt(Vec3(0.0f, cakeHeight, 0.0f));
    auto* previewCamera = preview->addComponent<Camera>();
    previewCamera->depth = 1;
    previewCamera->fieldOfView = 34.0f;
    // Position, then size, as fractions of the screen: 0.66 + 0.30 and 0.78 + 0.18 both end at
    // 0.96, leaving a margin of 0.04.
    previewCamera->viewport = Vec4(0.66f, 0.78f, 0.30f, 0.18f);
    previewCamera->cullingMask = Layers::getMask("SecondaryOnly");
    previewCamera->backgroundGradient = true;
    previewCamera->gradientTop = rgb(255, 255, 255);
    previewCamera->gradientBottom = rgb(236, 228, 240);

    world.endConstruction();
}

}  // namespace demo
