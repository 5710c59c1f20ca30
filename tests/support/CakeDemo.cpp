/*
 * Builds a small cake scene in code and plays a scripted finger on it. The constructor sets up a
 * turning rig with cameras and light, then the canvas controls, then a cake with an icing phase
 * and a smoothing phase. Each call of beforeFrame moves the script on by a sixtieth of a second
 * and feeds touches through the engine's input, so it is meant to be called once before every
 * frame. Touches are given as points on the rig and projected through the main camera, which turns
 * with it.
 */
#include "tests/support/CakeDemo.h"

#include <cmath>
#include <string>

#include "engine/core/Input.h"
#include "engine/core/Layers.h"
#include "engine/core/Screen.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiArt.h"
#include "game/cake/CakeMeshBuilder.h"
#include "game/cake/IcePicker.h"
#include "game/cake/IcingMaker.h"
#include "game/cake/LaggingEdgePointerController.h"
#include "game/cake/MeshRefKeep.h"
#include "game/cake/MiniCamController.h"
#include "game/cake/MorfMesh.h"
#include "game/cake/PhaseController_Flattening.h"
#include "game/cake/PhaseController_Icing.h"
#include "game/cake/PhaseManager.h"
#include "game/cake/RotationSpeedManager.h"
#include "game/cake/ToolBehaviourController.h"
#include "game/cake/ToolModels.h"
#include "game/cake/TriggerAreaDetector.h"

using engine::Color;
using engine::Vec2;
using engine::Vec3;

namespace {

// The sponge, the cream and the scripted touches share these sizes, so a change here moves them
// together. The board's radius of 1.45 and the ring drawn at 0.6 from the centre are separate
// numbers and need checking by hand.
constexpr float kRadius = 1.0f;
constexpr float kHeight = 0.4f;
constexpr float kSpacing = 0.03f;
constexpr float kInset = 0.01f;
constexpr float kThickness = 0.08f;  // the smoothed cream stands about as high as a strand's flanks

const Color kPink(0.96f, 0.52f, 0.66f, 1.0f);
const Color kMint(0.42f, 0.8f, 0.72f, 1.0f);

// Each call makes a material of its own, so the extra colour set on the cream's material later
// leaves the sponge and board alone.
std::shared_ptr<engine::Material> material(const char* shader, const Color& c, float gloss) {
    auto m = std::make_shared<engine::Material>();
    m->shader = shader;
    m->setColor(c);
    m->setFloat("_Glossiness", gloss);
    return m;
}

// The cream's shape with every morph target applied in full: the smoothed shell.
std::shared_ptr<engine::Mesh> shellOf(const engine::Mesh& cream) {
    // Works on a clone because the cream itself must keep its unsmoothed vertices and its morph
    // targets for the smoothing phase.
    auto shell = cream.clone();
    // The offsets of all targets add up. The double bound lets a target hold fewer offsets than
    // the mesh has vertices; the remaining vertices stay put.
    for (const engine::MorphTarget& t : cream.morphTargets)
        for (size_t i = 0; i < shell->vertices.size() && i < t.deltaVertices.size(); ++i) shell->vertices[i] += t.deltaVertices[i];
    // The offsets are already in the vertices; targets left here could be applied a second time.
    shell->morphTargets.clear();
    // Normals and bounds still describe the unsmoothed cream, so both are worked out again from
    // the moved vertices.
    shell->recalculateNormals();
    shell->recalculateBounds();
    return shell;
}

// The design: a pink band round the middle of the side and a mint ring on the top. Sides fill the lower
// half of the texture, the top is a disc of radius 0.25 around (0.5, 0.75).
std::shared_ptr<engine::Texture> design() {
    // Pixels outside both shapes keep this zero fill. Pure red stands for the first icing colour
    // and pure green for the second, so these must follow the order of icing->cols.
    auto t = std::make_shared<engine::Texture>(512, 512, Color(0.0f));
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            // The half pixel samples at pixel centres: x = 0 gives u = 0.5 / 512, about 0.001, not
            // the texture's very edge.
            const float u = (x + 0.5f) / 512.0f, v = (y + 0.5f) / 512.0f;
            // Scaled so that the rim of the top disc is 1. The point (0.5, 0.9) is 0.15 from the
            // centre, which gives r = 0.6 and falls in the mint ring.
            const float r = std::hypot(u - 0.5f, v - 0.75f) / 0.25f;
            if (v < 0.5f && v > 0.18f && v < 0.34f) t->setPixel(x, y, Color(1, 0, 0, 1));
            else if (v >= 0.5f && r > 0.45f && r < 0.75f) t->setPixel(x, y, Color(0, 1, 0, 1));
        }
    return t;
}

// Both anchors are the same point, so the rect keeps a fixed size instead of stretching with its
// parent.
engine::RectTransform* rectOf(engine::GameObject* g, const Vec2& anchor, const Vec2& position, const Vec2& size) {
    auto* r = g->addComponent<engine::RectTransform>();
    r->anchorMin = r->anchorMax = anchor;
    r->anchoredPosition = position;
    r->sizeDelta = size;
    return r;
}

// The sprite may be null, as for the invisible play area. After the move only i->sprite may be
// tested, as the parameter no longer holds the sprite.
engine::Image* imageOn(engine::GameObject* g, std::shared_ptr<engine::Sprite> sprite, const Color& c, bool target) {
    auto* i = g->addComponent<engine::Image>();
    i->sprite = std::move(sprite);
    if (i->sprite && i->sprite->hasBorder()) i->type = engine::ImageType::Sliced;
    i->color = c;
    i->raycastTarget = target;
    return i;
}

}  // namespace

// The order matters: buildUi writes to the turntable and passes on the tool, and both are set by
// buildStage.
CakeDemo::CakeDemo(engine::World& world) {
    buildStage(world);
    buildUi(world);
    buildCake(world);
}

void CakeDemo::buildStage(engine::World& world) {
    // The turntable rig carries the cameras and the light, so that on screen the still cake turns.
    world.beginConstruction();
    engine::GameObject* rig = world.createObject("turntable");
    engine::GameObject* sun = world.createObject("light", rig->transform());
    // The light points down and away from the camera's side. As a child of the rig it turns with
    // the cameras, so the shading keeps its direction on screen.
    sun->transform()->setLocalRotation(engine::lookRotation(Vec3(0.45f, -0.75f, 0.5f)));
    sun->addComponent<engine::Light>();
    // The position is set before lookAt, which aims from wherever the object stands. The rig is
    // still unturned here, so local and world coordinates agree.
    auto pose = [&](const char* name, const Vec3& at, const Vec3& lookAt) {
        engine::GameObject* g = world.createObject(name, rig->transform());
        g->transform()->setLocalPosition(at);
        g->transform()->lookAt(lookAt);
        return g->transform();
    };
    // The side pose looks down by about 20 degrees (a drop of 2.0 over 5.6), the top pose by about
    // 47 (4.2 over 3.9).
    engine::Transform* side = pose("camPos1", Vec3(0, 2.1f, -5.6f), Vec3(0, 0.1f, 0));
    engine::Transform* top = pose("camPos2", Vec3(0, 4.2f, -3.9f), Vec3(0, 0.0f, 0));
    engine::GameObject* camObject = world.createObject("main camera", rig->transform());
    camObject->setTag("MainCamera");
    // The camera starts exactly on the side pose. Both have the rig as parent, so the local values
    // can be copied as they are.
    camObject->transform()->setLocalPosition(side->localPosition());
    camObject->transform()->setLocalRotation(side->localRotation());
    camera = camObject->addComponent<engine::Camera>();
    camera->fieldOfView = 42.0f;
    camera->backgroundGradient = true;
    // The main camera leaves out the one layer the preview camera draws, so objects of the small
    // view do not show up in the large one.
    camera->cullingMask &= ~engine::Layers::maskOf(engine::Layers::nameToLayer("SecondaryOnly"));

    // The small view of the design, top right.
    engine::GameObject* mini = world.createObject("preview camera", rig->transform());
    mini->transform()->setLocalPosition(Vec3(0, 3.0f, -3.0f));
    mini->transform()->lookAt(Vec3(0, 0.2f, 0));
    auto* miniCam = mini->addComponent<engine::Camera>();
    // Fractions of the screen: 0.64 + 0.33 leaves 3 percent free at the right, and 0.73 + 0.2
    // leaves 7 percent at the top.
    miniCam->viewport = engine::Vec4(0.64f, 0.73f, 0.33f, 0.2f);
    miniCam->depth = 1;
    miniCam->clearColor = Color(1.0f, 0.95f, 0.97f, 1.0f);
    miniCam->cullingMask = engine::Layers::maskOf(engine::Layers::nameToLayer("SecondaryOnly"));
    mini->addComponent<MiniCamController>();

    turntable = rig->addComponent<RotationSpeedManager>();
    // The component sits on the very rig it turns, which is why fingerFor can use
    // turntable->transform() as the turning frame.
    turntable->rotationTarget = rig->transform();
    turntable->camTrans = camObject->transform();
    turntable->camPos1 = side;
    turntable->camPos2 = top;
    turntable->posLerpRate = 1.5f;
    turntable->locLerpRate = 1.5f;
    world.endConstruction();

    // A board under the cake.
    engine::GameObject* board = world.createObject("board");
    board->setLayer(engine::Layers::nameToLayer("Board"));
    auto* boardRenderer = board->addComponent<engine::MeshRenderer>();
    boardRenderer->mesh = CakeMeshBuilder::cylinder(1.45f, 0.05f, 0.1f);
    boardRenderer->sharedMaterial = material("Standard", Color(0.95f, 0.93f, 0.9f, 1), 0.6f);
    // Lowered by the board's own height of 0.05 to make room for the cake, whose objects stay at
    // the origin.
    board->transform()->setPosition(Vec3(0, -0.05f, 0));

    tool = ToolModels::build(world, camera, rig->transform());
}

void CakeDemo::buildCake(engine::World& world) {
    world.beginConstruction();
    engine::GameObject* level = world.createObject("level");
    manager = level->addComponent<PhaseManager>();
    manager->sampleMat = material("Standard", Color(1.0f), 0.85f);

    // Sponge, the cream surface over it, the smoothed shell the design is previewed on.
    engine::GameObject* meshes = world.createObject("meshes", level->transform());
    engine::GameObject* sponge = world.createObject("sponge", meshes->transform());
    auto* spongeRenderer = sponge->addComponent<engine::MeshRenderer>();
    spongeRenderer->mesh = CakeMeshBuilder::cylinder(kRadius, kHeight, 0.05f);
    spongeRenderer->sharedMaterial = material("Standard", Color(0.93f, 0.78f, 0.55f, 1), 0.15f);

    const auto creamMesh = CakeMeshBuilder::cream(kRadius, kHeight, kSpacing, kInset, kThickness);
    engine::GameObject* creamObject = world.createObject("cream", meshes->transform());
    auto* creamRenderer = creamObject->addComponent<engine::MeshRenderer>();
    creamRenderer->mesh = creamMesh;
    creamRenderer->sharedMaterial = material("Cake", Color(1.0f), 0.7f);
    creamRenderer->sharedMaterial->setColor("_Color0", Color(1.0f, 0.97f, 0.93f, 1));
    cream = creamObject->addComponent<MorfMesh>();
    // The indices must match the order in which CakeMeshBuilder::cream adds its morph targets, top
    // first. The two angle ranges meet at 45, leaving no gap between 0 and 180. The side step is a
    // copy, so the requirement of 0 carries over to it.
    MorfStep topStep;
    topStep.morphTargetIndex = 0;
    topStep.minMaxAngle = Vec2(0, 45);
    topStep.previousCompletionRequirement = 0.0f;
    MorfStep sideStep = topStep;
    sideStep.morphTargetIndex = 1;
    sideStep.minMaxAngle = Vec2(45, 180);
    cream->morfSteps = {topStep, sideStep};

    // One shell serves twice: as the mesh of bodyBig and as the surface touched while smoothing.
    const auto shell = shellOf(*creamMesh);
    engine::GameObject* bodyBig = world.createObject("bodyBig", meshes->transform());
    // Inactive, so it is not drawn as an object of its own; the icing phase reaches its renderer
    // through MeshRefKeep.
    bodyBig->setActive(false);
    auto* bodyBigRenderer = bodyBig->addComponent<engine::MeshRenderer>();
    bodyBigRenderer->mesh = shell;

    // Each phase gets its own touch surface on the paint layer: icing uses the bare sponge,
    // smoothing the outer shell. That is why the script aims at radius 1.0 for the first and 1.08
    // for the second.
    auto collider = [&](const char* name, const std::shared_ptr<engine::Mesh>& shape) {
        engine::GameObject* g = world.createObject(name, level->transform());
        g->setLayer(engine::Layers::nameToLayer(PhaseManager::PAINT_LAYER_NAME));
        auto* c = g->addComponent<engine::MeshCollider>();
        c->setMesh(shape);
        return c;
    };

    engine::GameObject* icingObject = world.createObject("icing", level->transform());
    icing = icingObject->addComponent<PhaseController_Icing>();
    // The order counts: the script presses colour button 1 to get mint.
    icing->cols = {kPink, kMint};
    icing->texRef = design();
    icing->targetChoppedMesh = cream;
    icing->morfMeshes = {cream};
    icing->phaseCollider = collider("icing surface", spongeRenderer->mesh);
    icing->phaseCamDefaultPos = 0.0f;
    auto* refs = icingObject->addComponent<MeshRefKeep>();
    refs->bodyBig = bodyBigRenderer;
    icing->meshRef = refs;

    engine::GameObject* flatObject = world.createObject("flattening", level->transform());
    flattening = flatObject->addComponent<PhaseController_Flattening>();
    flattening->icingPhaseRef = icing;
    // The same MorfMesh as in the icing phase, so smoothing works on the cream that was just laid.
    flattening->morfMeshes = {cream};
    flattening->phaseCollider = collider("smoothing surface", shell);
    flattening->phaseCamDefaultPos = 0.0f;

    // The script relies on this order, as its one MoveToNextPhase leads from icing to smoothing.
    // The list and both phases must be filled in before EditorInit is called.
    manager->gamePhaseSequence = {icing, flattening};
    manager->EditorInit();
    world.endConstruction();
}

void CakeDemo::buildUi(engine::World& world) {
    world.beginConstruction();
    engine::GameObject* root = world.createObject("ui");
    root->setLayer(engine::Layers::nameToLayer("UI"));
    auto* canvas = root->addComponent<engine::Canvas>();
    canvas->referenceResolution = Vec2(540, 960);
    root->addComponent<engine::EventSystem>();

    engine::GameObject* area = world.createObject("play area", root->transform());
    area->addComponent<engine::RectTransform>()->stretch();
    // Fully transparent and without a sprite, yet a raycast target: it is there only to catch
    // touches for the detector.
    imageOn(area, nullptr, Color(1, 1, 1, 0), true);
    area->addComponent<TriggerAreaDetector>();

    engine::GameObject* rest = world.createObject("tool rest", root->transform());
    rectOf(rest, Vec2(0.5f), Vec2(-80, -180), Vec2(10));
    engine::GameObject* point = world.createObject("tool point", root->transform());
    rectOf(point, Vec2(0.5f), Vec2(0.0f), Vec2(10));
    engine::GameObject* edge = world.createObject("tool edge", point->transform());
    auto* edgeRect = rectOf(edge, Vec2(0.5f), Vec2(0.0f), Vec2(18));
    // Not a raycast target, so the circle that follows the finger does not take touches from the
    // play area.
    imageOn(edge, engine::UiArt::circle(), Color(1, 1, 1, 0.55f), false);
    auto* pointer = point->addComponent<LaggingEdgePointerController>();
    pointer->knifeEdgeTrans = edgeRect;
    pointer->knifeModelControllerRef = tool;
    pointer->maxSpeedLimit = 1800.0f;
    pointer->canvScaler = canvas;
    // The rest point, left of and below the centre, gives the pointer its starting place before
    // any touch.
    pointer->intialMousePosRef = rest->getComponent<engine::RectTransform>();

    // Speed: minus, label, plus, bottom left.
    auto smallButton = [&](const char* name, const Vec2& at, const char* text) {
        engine::GameObject* g = world.createObject(name, root->transform());
        rectOf(g, Vec2(0, 0), at, Vec2(64, 64));
        engine::Image* img = imageOn(g, engine::UiArt::circle(), Color(1), true);
        auto* b = g->addComponent<engine::Button>();
        engine::GameObject* labelObject = world.createObject("label", g->transform());
        labelObject->addComponent<engine::RectTransform>()->stretch();
        auto* label = labelObject->addComponent<engine::Text>();
        label->text = text;
        label->fontSize = 40;
        label->bold = true;
        label->alignment = engine::TextAnchor::MiddleCenter;
        label->color = Color(1);
        // Both parts are returned because the turntable needs the button for presses and its image
        // for the enabled and disabled colours.
        return std::pair{b, img};
    };
    auto [minus, minusImage] = smallButton("speed down", Vec2(50, 60), "-");
    auto [plus, plusImage] = smallButton("speed up", Vec2(230, 60), "+");
    engine::GameObject* speedObject = world.createObject("speed", root->transform());
    // Midway between the two buttons: (50 + 230) / 2 = 140.
    rectOf(speedObject, Vec2(0, 0), Vec2(140, 60), Vec2(120, 40));
    auto* speed = speedObject->addComponent<engine::Text>();
    speed->fontSize = 22;
    speed->bold = true;
    speed->alignment = engine::TextAnchor::MiddleCenter;
    speed->color = Color(0.37f, 0.23f, 0.2f, 1);
    // buildStage leaves these fields unset because the buttons do not exist by then.
    turntable->plus = plus;
    turntable->minus = minus;
    turntable->plusMainImage = plusImage;
    turntable->minusMainImage = minusImage;
    turntable->speedText = speed;
    turntable->enabledColor = Color(0.59f, 0.09f, 0.45f, 1);
    turntable->disabledColor = Color(0.75f, 0.7f, 0.72f, 1);

    // The colour row, bottom right.
    engine::GameObject* row = world.createObject("colour row", root->transform());
    rectOf(row, Vec2(1, 0), Vec2(-150, 60), Vec2(260, 80));
    world.endConstruction();

    world.beginConstruction();
    engine::GameObject* pickerObject = world.createObject("colour picker", root->transform());
    picker = pickerObject->addComponent<IcePicker>();
    // The picker sits beside the row, not on it, so switching the row off would not switch off the
    // picker too.
    picker->moduleObject = row;
    for (int i = 0; i < 4; ++i) {
        engine::GameObject* b = world.createObject("colour " + std::to_string(i), row->transform());
        // The centres fall at -96, -32, 32 and 96. With a width of 56 the outer buttons reach 124
        // from the middle, inside the row's half width of 130.
        rectOf(b, Vec2(0.5f), Vec2(-96.0f + 64.0f * static_cast<float>(i), 0), Vec2(56, 56));
        // Images and buttons are added in step, so one index means the same button in both lists.
        picker->buttonImages.push_back(imageOn(b, engine::UiArt::circle(), Color(1), true));
        picker->buttons.push_back(b->addComponent<engine::Button>());
    }
    engine::GameObject* marker = world.createObject("marker", row->transform());
    rectOf(marker, Vec2(0.5f), Vec2(0.0f), Vec2(18, 18));
    imageOn(marker, engine::UiArt::circle(), Color(1), false);
    picker->marker = marker->transform();
    world.endConstruction();
}

// Turns a point on the rig into the pixel where a finger must press for the tool to work there.
// The camera rides on the same rig, so turning alone does not change the result; a move between
// camera poses does.
Vec2 CakeDemo::fingerFor(const Vec3& onTurntable) const {
    const Vec3 world = turntable->transform()->transformPoint(onTurntable);
    const Vec3 screen = camera->worldToScreenPoint(world);
    // The tool works an eighth of the canvas height above the finger.
    const float pixelsPerUnit = static_cast<float>(engine::Screen::height()) / 960.0f;
    // 120 of 960 canvas units is the eighth. On a screen 1920 pixels high the factor is 2 and the
    // finger goes 240 pixels lower. The 960 must stay equal to the canvas's reference height.
    return Vec2(screen.x, screen.y - 120.0f * pixelsPerUnit);
}

// Time is counted in frames, not read from a clock, so the script takes the same steps however
// fast frames are drawn: frame 30 is 0.5 seconds.
void CakeDemo::beforeFrame() {
    const float t = static_cast<float>(frame_++) / 60.0f;
    // Acts only on the first frame of a touch. The finger then rests on that pixel while the
    // turning rig carries the tool round the cake.
    auto hold = [&](const Vec3& onTurntable) {
        if (held_) return;
        finger_ = fingerFor(onTurntable);
        engine::Input::feedPointerButton(finger_, true);
        held_ = true;
    };
    // Releases at the pixel of the press, so the touch ends without a jump. Further calls do
    // nothing until the next hold.
    auto lift = [&] {
        if (!held_) return;
        engine::Input::feedPointerButton(finger_, false);
        held_ = false;
    };
    // allPhaseOver is tested first, so the current controller is not asked for once the phases
    // have ended.
    const bool icingPhase = !PhaseManager::allPhaseOver && PhaseManager::CurrentPhaseController() == icing;
    // The branches are tried in time order and one at most runs per frame. The colour button is
    // pressed on each of the six frames from 3.9 to 4.0 seconds, with the finger already up.
    if (t >= 0.5f && t < 3.6f) hold(Vec3(0.0f, 0.2f, -kRadius));            // round the side, in pink
    else if (t >= 3.6f && t < 3.9f) lift();
    else if (t >= 3.9f && t < 4.0f && picker && picker->buttons.size() > 1) picker->buttons[1]->press();
    else if (t >= 4.0f && t < 6.8f) hold(Vec3(0.0f, kHeight, -0.6f));        // a ring on the top, in mint
    else if (t >= 6.8f && t < 7.2f) lift();
    else if (t >= 7.2f && icingPhase) {
        // The open strand is ended before the phase changes. This branch stands before the
        // smoothing one, so smoothing cannot begin while icing is still the current phase; once
        // the phase has changed, the icingPhase test keeps it from running again.
        IcingMaker::EndCurrentIcing("Phase Over");
        manager->MoveToNextPhase();
    } else if (t >= 7.5f && t < 11.5f) hold(Vec3(0.0f, 0.2f, -kRadius - kThickness));  // smooth the side
    else if (t >= 11.5f) lift();
}
