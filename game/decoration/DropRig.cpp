/*
 * Builds the rig that lowers a cake layer into view, swings it sideways and then drops it on the
 * cake or lets it tumble off. Two animators share the work: one on the rig moves the holder
 * through a state machine, the other loops the stroke of the swing object beneath it. Both are
 * generated from the same options, so their heights and amplitudes agree. A DropController
 * receives both, along with the layer, its axis and a disc marking the landing spot.
 */
#include "game/decoration/DropRig.h"

#include <cmath>
#include <numbers>

#include "engine/anim/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "game/cake/DropController.h"

using engine::AnimatedProperty;
using engine::AnimationClip;
using engine::Vec3;
using engine::Vec4;

namespace {

Vec4 at(float x, float y, float z = 0.0f) { return Vec4(x, y, z, 0.0f); }

}  // namespace

std::shared_ptr<engine::AnimatorController> DropRig::dropAnimation(const DropRigOptions& o) {
    auto c = std::make_shared<engine::AnimatorController>();
    c->name = "drop";
    const float hang = o.hangHeight;
    const float start = hang + 2.0f;
    // A miss ends well outside the stroke: an amplitude of 0.4 gives a sideways distance of 1.0.
    const float side = o.swingAmplitude * 2.5f;

    AnimationClip positioning{"positioning", 0.0f, false, {}, {}};
    // The holder dips 0.08 below its hanging height and rises back. The swing's last key, at full
    // amplitude, equals the first sample of the swing clip, so that clip can take over from its
    // beginning without a jump.
    positioning.key("holder", AnimatedProperty::Position, 0.0f, at(0, start))
        .key("holder", AnimatedProperty::Position, 0.5f, at(0, hang - 0.08f))
        .key("holder", AnimatedProperty::Position, 0.7f, at(0, hang))
        // The swing starts at one end of its stroke, so a tap the moment the indicator shows is no sure hit.
        .key("holder/swing", AnimatedProperty::Position, 0.2f, at(0, 0))
        .key("holder/swing", AnimatedProperty::Position, 0.7f, at(o.swingAmplitude, 0))
        .event(0.7f, "OnDropPositioningComplete");
    AnimationClip waiting{"waiting", 1.0f, true, {}, {}};
    // The swing has no key here, which leaves the sideways motion to its own animator.
    waiting.key("holder", AnimatedProperty::Position, 0.0f, at(0, hang));
    // The fall speeds up and settles with a small squash.
    AnimationClip drop{"drop", 0.0f, false, {}, {}};
    // The first 0.2 seconds cover 0.4 of the height and the next 0.15 cover the other 0.6,
    // doubling the average speed. Height 0 is the rig's origin, where the layer rests. Sideways
    // keys exist only for the holder, so this clip does not recentre the swing.
    drop.key("holder", AnimatedProperty::Position, 0.0f, at(0, hang))
        .key("holder", AnimatedProperty::Position, 0.2f, at(0, hang * 0.6f))
        .key("holder", AnimatedProperty::Position, 0.35f, at(0, 0))
        .key("holder", AnimatedProperty::Scale, 0.35f, at(1, 1, 1))
        .key("holder", AnimatedProperty::Scale, 0.42f, at(1.04f, 0.92f, 1.04f))
        .key("holder", AnimatedProperty::Scale, 0.5f, at(1, 1, 1))
        .event(0.6f, "OnDropSuccess");  // settled: the layer keeps its true size on the cake
    // Direction is 1 or -1 and mirrors both the path and the roll. With a side distance of 1.0,
    // dropRight passes x 0.4 at 0.35 seconds and ends at x 1.0, 1.5 below the landing height,
    // tilted by -70 degrees.
    auto miss = [&](const char* name, float direction) {
        AnimationClip clip{name, 0.0f, false, {}, {}};
        clip.key("holder", AnimatedProperty::Position, 0.0f, at(0, hang))
            .key("holder", AnimatedProperty::Position, 0.35f, at(direction * side * 0.4f, hang * 0.4f))
            .key("holder", AnimatedProperty::Position, 0.8f, at(direction * side, -1.5f))
            .key("holder", AnimatedProperty::Rotation, 0.0f, at(0, 0, 0))
            .key("holder", AnimatedProperty::Rotation, 0.8f, at(0, 0, -direction * 70.0f))
            .event(0.8f, "OnDropFail");
        return clip;
    };
    AnimationClip reset{"reset", 0.0f, false, {}, {}};
    // Clears the tilt left by a miss, which the positioning clip has no key to undo. The repeated
    // height at 0.1 seconds keeps the holder still at the height where positioning begins.
    reset.key("holder", AnimatedProperty::Position, 0.0f, at(0, start))
        .key("holder", AnimatedProperty::Rotation, 0.0f, at(0, 0, 0))
        .key("holder/swing", AnimatedProperty::Position, 0.0f, at(0, 0))
        .key("holder", AnimatedProperty::Position, 0.1f, at(0, start));

    c->addState("positioning", positioning);
    c->addState("waiting", waiting);
    c->addState("drop", drop);
    c->addState("dropRight", miss("dropRight", 1.0f));
    c->addState("dropLeft", miss("dropLeft", -1.0f));
    c->addState("reset", reset);
    c->defaultState = "positioning";
    // Each trigger shares its name with the state it leads to, and the loop below passes one
    // string for both, so rename them together.
    for (const char* trigger : {"drop", "dropRight", "dropLeft", "reset"})
        c->parameters.push_back({trigger, engine::AnimatorParameter::Type::Trigger, false});
    c->addTransition("positioning", "waiting").atExit();
    // A drop can interrupt positioning as well, so a tap need not wait for the waiting state.
    for (const char* from : {"positioning", "waiting"})
        for (const char* to : {"drop", "dropRight", "dropLeft"}) c->addTransition(from, to).whenTrigger(to);
    // A missed layer stays in its end pose until the reset trigger, then comes round to
    // positioning by itself. The drop state has no way out.
    c->addTransition("dropRight", "reset").whenTrigger("reset");
    c->addTransition("dropLeft", "reset").whenTrigger("reset");
    c->addTransition("reset", "positioning").atExit();
    return c;
}

std::shared_ptr<engine::AnimatorController> DropRig::swingAnimation(const DropRigOptions& o) {
    auto c = std::make_shared<engine::AnimatorController>();
    c->name = "swing";
    AnimationClip swing{"swing", o.swingPeriod, true, {}, {}};
    constexpr int steps = 24;  // a cosine, sampled: from one end of the stroke to the other and back
    // The inclusive end gives 25 keys: step 0 is at plus amplitude, step 12 at minus amplitude,
    // and step 24 back at the start, so the loop closes without a jump.
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / steps;
        const float x = o.swingAmplitude * std::cos(2.0f * std::numbers::pi_v<float> * t);
        swing.key("", AnimatedProperty::Position, t * o.swingPeriod, at(x, 0));
    }
    c->addState("swing", swing);
    return c;
}

std::shared_ptr<engine::Mesh> DropRig::disc(float radius, int segments) {
    auto m = std::make_shared<engine::Mesh>();
    m->name = "indicator";
    m->vertices.push_back(Vec3(0.0f));
    m->normals.push_back(Vec3(0, 1, 0));
    m->uv.push_back(engine::Vec2(0.5f));
    for (int i = 0; i < segments; ++i) {
        const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(segments);
        m->vertices.push_back(Vec3(std::cos(a) * radius, 0.0f, std::sin(a) * radius));
        m->normals.push_back(Vec3(0, 1, 0));
        m->uv.push_back(engine::Vec2(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)));
        // Wraps the last rim vertex to the first: with 48 segments, i = 47 gives next = 1. Listing
        // next before the current vertex turns the face upward, matching the normals.
        const auto next = static_cast<std::uint32_t>(1 + (i + 1) % segments);
        m->indices.insert(m->indices.end(), {0u, next, static_cast<std::uint32_t>(1 + i)});
    }
    m->recalculateBounds();
    return m;
}

DropController* DropRig::build(engine::World& world, engine::Transform* parent, engine::GameObject* layer,
                               engine::Transform* axis, const DropRigOptions& o) {
    world.beginConstruction();
    engine::GameObject* rig = world.createObject("drop rig", parent);
    // The layer must already stand at its landing place, since the rig and the indicator both read
    // their position from it.
    rig->transform()->setPosition(layer->transform()->position());  // the holder's rest height is the landing spot
    // The clips address these objects by the paths "holder" and "holder/swing", so names and
    // nesting must match the keys.
    engine::GameObject* holder = world.createObject("holder", rig->transform());
    engine::GameObject* swing = world.createObject("swing", holder->transform());
    auto* dropAnimator = rig->addComponent<engine::Animator>();
    dropAnimator->controller = dropAnimation(o);
    auto* swingAnimator = swing->addComponent<engine::Animator>();
    swingAnimator->controller = swingAnimation(o);

    // Placed beside the rig, not under the holder, so the marker stays put while the layer swings
    // and falls.
    engine::GameObject* indicatorObject = world.createObject("indicator", parent);
    indicatorObject->transform()->setPosition(layer->transform()->position() + Vec3(0.0f, 0.005f, 0.0f));
    auto* indicator = indicatorObject->addComponent<engine::MeshRenderer>();
    indicator->mesh = disc(o.indicatorRadius, 48);
    auto mat = std::make_shared<engine::Material>();
    mat->shader = "Unlit";
    mat->setColor(engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
    mat->renderQueue = 3000;
    indicator->setSharedMaterial(mat);
    indicator->castShadows = false;
    indicator->receiveShadows = false;

    auto* controller = rig->addComponent<DropController>();
    controller->swingAnimator = swingAnimator;
    controller->dropAnimator = dropAnimator;
    // The layer is handed over by its transform only; nothing here parents it to the swing.
    controller->dropContent = layer->transform();
    controller->axisTransform = axis;
    controller->indicator = indicator;
    controller->tolerance = o.tolerance;
    world.endConstruction();
    return controller;
}
