/*
 * Holds the finger on one ring of the cake at a time, chosen by how much smoothing is still
 * missing there. The first step calls plan, which makes a spot of each mesh vertex and lays out
 * the candidate rings; after that pickTrack compares the rings through bandDeficit, and step
 * watches the chosen one as the cake turns. A stalled ring is marked in resting_ with the current
 * pass and sits out until pass_ moves on. Spots and vertices share their index, so step only lifts
 * the finger if the vertex count no longer matches.
 */
#include "tools/autoplay/SmoothingPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/cake/MorfMesh.h"
#include "game/cake/PhaseController.h"
#include "tools/autoplay/Finger.h"

using engine::Vec2;
using engine::Vec3;

namespace {

// The spatula reaches about 0.18 round its ray; rings this far apart overlap a little.
constexpr float ringSpacing = 0.12f;
constexpr float bandHalfWidth = 0.12f;
// A ring is left when its smoothing falls below this share of what it had, or when a turn of the cake
// took less than `stallShare` off it, or after `maxTurns`.
constexpr float doneShare = 0.03f;
constexpr float stallShare = 0.05f;
constexpr float maxTurns = 5.0f;
// This ends a ring's turn even when the cake stands still and turned_ stops growing.
constexpr int maxFrames = 1200;
constexpr int aimPatience = 90;
// Rings with less smoothing left than this (vertex-steps) are not worth the move.
constexpr float worthIt = 1.0f;
// The bar at which a person sees the cream as smooth.
constexpr float looksSmooth = 0.97f;

}  // namespace

SmoothingPlayer::SmoothingPlayer(PhaseController& phase, const PlayerStyle& style) : style_(style), phase_(&phase) {}

bool SmoothingPlayer::wantsContinue() const {
    return style_.perfect() || (phase_ && phase_->CalculateProgress() >= looksSmooth);
}

void SmoothingPlayer::plan(const CakeView& view) {
    // Set before the mesh is looked up, so planning is tried once; without a mesh every later step
    // just lifts the finger.
    planned_ = true;
    PhaseController* phase = phase_.get();
    MorfMesh* mesh = phase && !phase->morfMeshes.empty() ? phase->morfMeshes.front().get() : nullptr;
    if (!mesh) return;
    mesh_ = mesh;
    const engine::Transform* frame = mesh->transform();
    const std::vector<MorfStep>& steps = mesh->morfStepArray;
    // The smoothed shape's normals say what the spatula will touch there.
    const std::vector<Vec3>& normals = mesh->stateNormalsGrid.empty() ? mesh->normals : mesh->stateNormalsGrid.back();
    spots_.resize(mesh->vertices.size());
    float minHeight = 1e9f, maxHeight = -1e9f, maxRadius = 0.0f;
    for (size_t i = 0; i < spots_.size(); ++i) {
        Spot& s = spots_[i];
        const Vec3 at = frame->transformPoint(mesh->vertices[i]);
        // A vertex without a normal counts as facing up.
        const Vec3 n = i < normals.size() ? frame->transformDirection(normals[i]) : Vec3(0.0f, 1.0f, 0.0f);
        const float tilt = engine::angle(n, Vec3(0.0f, 1.0f, 0.0f));
        s.top = tilt < 45.0f;
        s.under = tilt > 135.0f;
        s.height = at.y;
        s.radius = glm::length(Vec2(at.x - view.axis().x, at.z - view.axis().z));
        s.reachable.resize(steps.size());
        for (size_t k = 0; k < steps.size(); ++k) {
            const MorfStep& step = steps[k];
            const bool allowed = !s.under && tilt >= step.minMaxAngle.x && tilt <= step.minMaxAngle.y;
            // A step that needs the one before it is reachable only if that one is. If step 0 is
            // outside its angles, a step 1 that depends on it is ruled out too, even where its own
            // angles fit.
            const bool chained = k == 0 || step.previousCompletionRequirement <= 0.0f || s.reachable[k - 1];
            s.reachable[k] = allowed && chained;
        }
        if (s.under) continue;
        if (s.top) {
            maxRadius = std::max(maxRadius, s.radius);
        } else {
            minHeight = std::min(minHeight, s.height);
            maxHeight = std::max(maxHeight, s.height);
        }
    }
    // With no side spots the minimum stays above the maximum and no side ring is laid. For heights
    // 0 to 0.25 the rings lie at 0.06, 0.18 and 0.25, the last one pulled down from 0.30.
    if (minHeight <= maxHeight)
        for (float h = minHeight + ringSpacing * 0.5f; h < maxHeight + ringSpacing * 0.5f; h += ringSpacing)
            candidates_.push_back({false, std::min(h, maxHeight)});
    // The outermost ring lies 0.072 inside the rim. A top of radius 0.3 gets rings at 0.228, 0.108
    // and 0, the last one raised from -0.012.
    for (float r = maxRadius - ringSpacing * 0.6f; r > -ringSpacing * 0.5f; r -= ringSpacing)
        candidates_.push_back({true, std::max(r, 0.0f)});
    // -1 matches no pass, so every ring may be picked at the start.
    resting_.assign(candidates_.size(), -1);
}

float SmoothingPlayer::bandDeficit(const Track& track) const {
    const MorfMesh* mesh = mesh_.get();
    if (!mesh) return 0.0f;
    const auto& completion = mesh->vxMovementCompletion;
    float deficit = 0.0f;
    for (size_t i = 0; i < spots_.size(); ++i) {
        const Spot& s = spots_[i];
        if (s.under || s.top != track.top) continue;
        // The half width equals the ring spacing, so neighbouring bands overlap and a vertex
        // between two rings counts for both.
        if (std::abs((track.top ? s.radius : s.height) - track.at) > bandHalfWidth) continue;
        // Each reachable step adds what it still lacks: a vertex with two of them at 0.25 and 0
        // adds 0.75 + 1 = 1.75.
        for (size_t k = 0; k < s.reachable.size() && k < completion.size(); ++k)
            if (s.reachable[k] && i < completion[k].size()) deficit += 1.0f - completion[k][i];
    }
    return deficit;
}

bool SmoothingPlayer::pickTrack() {
    // The first attempt leaves out the rings resting in this pass; raising pass_ frees them for
    // the second.
    for (int attempt = 0; attempt < 2; ++attempt) {
        float best = worthIt;
        std::optional<size_t> pick;
        for (size_t k = 0; k < candidates_.size(); ++k) {
            if (resting_[k] == pass_) continue;
            const float d = bandDeficit(candidates_[k]);
            if (d > best) {
                best = d;
                pick = k;
            }
        }
        if (pick) {
            track_ = pick;
            turned_ = lastCheck_ = 0.0f;
            startDeficit_ = checkDeficit_ = best;
            frames_ = framesWithoutAim_ = 0;
            return true;
        }
        ++pass_;  // every ring rested: let them all have another go
    }
    // Nothing left that the spatula can advance: keep going round the rings anyway, for what is left.
    if (candidates_.empty()) return false;
    // pass_ also serves as the round-robin counter here: with 4 rings and pass_ at 6, ring 2 is
    // next.
    track_ = static_cast<size_t>(pass_++) % candidates_.size();
    turned_ = lastCheck_ = 0.0f;
    // With a start deficit of zero, the check in step leaves this ring after one full turn,
    // whatever it finds.
    startDeficit_ = checkDeficit_ = 0.0f;
    frames_ = framesWithoutAim_ = 0;
    return true;
}

void SmoothingPlayer::step(Finger& finger, const CakeView& view) {
    if (!planned_) plan(view);
    if (!mesh_ || spots_.size() != mesh_->vertices.size()) {
        finger.lift();
        return;
    }
    if (!track_ && !pickTrack()) {
        finger.lift();
        return;
    }
    const Track& track = candidates_[*track_];
    turned_ += view.lastTurnDegrees();
    ++frames_;

    bool leave = frames_ > maxFrames || turned_ >= 360.0f * maxTurns || framesWithoutAim_ > aimPatience;
    // Checked once per full turn, so that the whole ring has passed the finger. A ring that began
    // at 40 is left at 1.2 or less, or when a turn took off less than 2.
    if (!leave && turned_ - lastCheck_ >= 360.0f) {
        const float now = bandDeficit(track);
        if (now <= startDeficit_ * doneShare) leave = true;
        if (checkDeficit_ - now < startDeficit_ * stallShare) {
            resting_[*track_] = pass_;
            leave = true;
        }
        checkDeficit_ = now;
        lastCheck_ = turned_;
    }
    if (leave) {
        // A ring the finger couldn't aim at rests as well. One left only for its turn or frame
        // limit does not, and may be picked again at once.
        if (framesWithoutAim_ > aimPatience) resting_[*track_] = pass_;
        track_.reset();
        finger.lift();
        return;
    }

    const std::optional<CakeView::Aim> aim = view.aim(track, azimuth_, finger);
    if (!aim) {
        ++framesWithoutAim_;
        finger.lift();
        return;
    }
    // Only frames without aim in a row count towards the patience.
    framesWithoutAim_ = 0;
    finger.holdAt(aim->finger);
}
