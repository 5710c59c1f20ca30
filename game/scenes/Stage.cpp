#include "game/scenes/Stage.h"

#include "engine/assets/Material.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiArt.h"
#include "game/cake/CakeMeshBuilder.h"
#include "game/cake/IcePicker.h"
#include "game/cake/LaggingEdgePointerController.h"
#include "game/cake/MiniCamController.h"
#include "game/cake/RotationSpeedManager.h"
#include "game/cake/ToolBehaviourController.h"
#include "game/cake/ToolCamera.h"
#include "game/cake/ToolModels.h"
#include "game/cake/TriggerAreaDetector.h"
#include "game/scenes/UiKit.h"

using engine::Color;
using engine::Vec2;
using engine::Vec3;
using ui::Place;

namespace {

// Makes an empty object under the rig that serves as a stored camera pose. The position is local
// to the rig and must be set before lookAt, which works out the direction from where the object
// stands.
engine::Transform* pose(engine::World& world, engine::GameObject* rig, const char* name, const Vec3& at, const Vec3& target) {
    engine::GameObject* g = world.createObject(name, rig->transform());
    g->transform()->setLocalPosition(at);
    g->transform()->lookAt(target);
    return g->transform();
}

std::shared_ptr<engine::Material> boardMaterial() {
    auto m = std::make_shared<engine::Material>();
    m->shader = "Standard";
    m->setColor(Color(0.96f, 0.94f, 0.92f, 1.0f));
    m->setFloat("_Glossiness", 0.6f);
    return m;
}

}  // namespace

Stage Stage::build(engine::World& world) {
    Stage s;
    // The turntable rig carries the cameras and the light: on screen the still cake turns, lit the same
    // way from every side.
    engine::GameObject* rig = world.createObject("Turntable");
    engine::GameObject* sun = world.createObject("Light", rig->transform());
    sun->transform()->setLocalRotation(engine::eulerDegrees(Vec3(50, -30, 0)));
    sun->addComponent<engine::Light>();
    engine::Transform* side = pose(world, rig, "camPos1", Vec3(0, 2.1f, -5.6f), Vec3(0, 0.1f, 0));
    engine::Transform* top = pose(world, rig, "camPos2", Vec3(0, 4.2f, -3.9f), Vec3(0, 0.0f, 0));
    engine::GameObject* camObject = world.createObject("Main Camera", rig->transform());
    camObject->setTag("MainCamera");
    camObject->transform()->setLocalPosition(side->localPosition());
    camObject->transform()->setLocalRotation(side->localRotation());
    s.camera = camObject->addComponent<engine::Camera>();
    s.camera->fieldOfView = 42.0f;
    s.camera->minAspect = 9.0f / 16.0f;  // the cake fits across a 9:16 phone; taller ones see more above and below
    s.camera->backgroundGradient = true;
    s.camera->cullingMask &= ~engine::Layers::maskOf(engine::Layers::nameToLayer("SecondaryOnly"));
    ToolCamera::build(*s.camera);

    // The small view of the target design, top right, shown while a level runs.
    engine::GameObject* mini = world.createObject("Preview Camera", rig->transform());
    mini->transform()->setLocalPosition(Vec3(0, 3.0f, -3.0f));
    mini->transform()->lookAt(Vec3(0, 0.2f, 0));
    auto* miniCam = mini->addComponent<engine::Camera>();
    miniCam->viewport = engine::Vec4(0.64f, 0.70f, 0.33f, 0.19f);
    miniCam->depth = 1;
    miniCam->clearColor = Color(1.0f, 0.95f, 0.97f, 1.0f);
    miniCam->cullingMask = engine::Layers::maskOf(engine::Layers::nameToLayer("SecondaryOnly"));
    mini->addComponent<MiniCamController>();
    s.levelObjects.push_back(mini);

    s.turntable = rig->addComponent<RotationSpeedManager>();
    s.turntable->rotationTarget = rig->transform();
    s.turntable->camTrans = camObject->transform();
    s.turntable->camPos1 = side;
    s.turntable->camPos2 = top;
    s.turntable->posLerpRate = 1.5f;
    s.turntable->locLerpRate = 1.5f;

    engine::GameObject* board = world.createObject("Board");
    board->setLayer(engine::Layers::nameToLayer("Board"));
    auto* boardRenderer = board->addComponent<engine::MeshRenderer>();
    boardRenderer->mesh = CakeMeshBuilder::cylinder(1.45f, 0.05f, 0.1f);
    boardRenderer->sharedMaterial = boardMaterial();
    board->transform()->setPosition(Vec3(0, -0.05f, 0));
    // Only under a cake: on the selection screen its rim would show through the panel.
    s.levelObjects.push_back(board);

    s.tool = ToolModels::build(world, s.camera, rig->transform());
    if (s.tool) {
        // The controller's target and the model the player sees are two objects; both leave with the level.
        s.levelObjects.push_back(s.tool->gameObject());
        if (engine::Transform* visual = s.tool->visualTrans.get()) s.levelObjects.push_back(visual->gameObject());
    }
    return s;
}

void Stage::attachControls(engine::GameObject* hudRoot, engine::GameObject* controlsRow) const {
    // The play area takes presses that no button took; the tool follows a lagging point above the finger.
    engine::GameObject* area = ui::node(hudRoot, "PlayArea", Place::fill());
    area->transform()->setSiblingIndex(0);  // under every other control
    area->addComponent<engine::Image>()->color = Color(1, 1, 1, 0);
    area->addComponent<TriggerAreaDetector>();
    // The pointer measures from the screen's centre, so its nodes sit in the full-screen root.
    engine::GameObject* rest = ui::node(hudRoot, "ToolRest", Place::at(0.5f, 0.5f, Vec2(-80, -180), Vec2(10)));
    engine::GameObject* point = ui::node(hudRoot, "ToolPoint", Place::at(0.5f, 0.5f, Vec2(0.0f), Vec2(10)));
    // Clear: the soft spot on the cake shows where cream lands, which is not always the tool point.
    engine::Image* edge = ui::image(point, "ToolEdge", Place::at(0.5f, 0.5f, Vec2(0.0f), Vec2(18)), engine::UiArt::circle(),
                                    Color(1, 1, 1, 0.0f));
    auto* pointer = point->addComponent<LaggingEdgePointerController>();
    pointer->knifeEdgeTrans = edge->gameObject()->getComponent<engine::RectTransform>();
    pointer->knifeModelControllerRef = tool;
    pointer->maxSpeedLimit = 1800.0f;
    pointer->canvScaler = hudRoot->getComponentInParent<engine::Canvas>();
    pointer->intialMousePosRef = rest->getComponent<engine::RectTransform>();

    // Turntable speed: minus, label, plus, bottom left, over the privacy button's corner and the banner.
    const float rowY = 104.0f;
    engine::Button* minus = ui::iconButton(controlsRow, "SpeedDown", Place::at(0.0f, 0.0f, Vec2(16, rowY), Vec2(64)), nullptr, ui::colors::rose);
    ui::label(minus->gameObject(), "Sign", Place::fill(), "-", 44.0f, ui::colors::white, engine::TextAnchor::MiddleCenter, true);
    engine::Button* plus = ui::iconButton(controlsRow, "SpeedUp", Place::at(0.0f, 0.0f, Vec2(196, rowY), Vec2(64)), nullptr, ui::colors::rose);
    ui::label(plus->gameObject(), "Sign", Place::fill(), "+", 44.0f, ui::colors::white, engine::TextAnchor::MiddleCenter, true);
    turntable->plus = plus;
    turntable->minus = minus;
    turntable->plusMainImage = plus->gameObject()->getComponent<engine::Image>();
    turntable->minusMainImage = minus->gameObject()->getComponent<engine::Image>();
    turntable->speedText = ui::label(controlsRow, "SpeedText", Place::at(0.0f, 0.0f, Vec2(84, rowY + 12), Vec2(108, 40)), "", 22.0f,
                                     ui::colors::cocoa, engine::TextAnchor::MiddleCenter, true);
    turntable->enabledColor = ui::colors::berry;
    turntable->disabledColor = Color(0.75f, 0.7f, 0.72f, 1);

    // The colour row, bottom right, its first swatch clear of the plus button.
    constexpr float swatch = 54.0f, step = 62.0f;
    engine::GameObject* row = ui::node(controlsRow, "ColourRow", Place::at(1.0f, 0.0f, Vec2(-14, rowY - 8), Vec2(3 * step + swatch + 6, 80)));
    auto* picker = ui::node(controlsRow, "ColourPicker", Place::fill())->addComponent<IcePicker>();
    picker->moduleObject = row;
    for (int i = 0; i < 4; ++i) {
        engine::Image* b = ui::image(row, "Colour" + std::to_string(i),
                                     Place::centred(0.5f, 0.5f, Vec2(step * (static_cast<float>(i) - 1.5f), 0), Vec2(swatch)),
                                     engine::UiArt::circle(), Color(1), true);
        picker->buttonImages.emplace_back(b);
        picker->buttons.emplace_back(b->gameObject()->addComponent<engine::Button>());
        engine::Image* marks = ui::image(b->gameObject(), "Pattern", Place::fill(), engine::UiArt::pattern(i), Color(1));
        marks->gameObject()->setActive(false);
        picker->patternImages.emplace_back(marks);
    }
    picker->marker = ui::image(row, "Marker", Place::at(0.5f, 0.5f, Vec2(0.0f), Vec2(18)), engine::UiArt::circle(),
                               Color(1))->gameObject()->transform();
}
