#include "tools/autoplay/IcingPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "game/cake/IcePicker.h"
#include "game/cake/MorfMesh.h"
#include "game/cake/PeelController.h"
#include "game/cake/PhaseController_Icing.h"
#include "tools/autoplay/Finger.h"

using engine::Color;
using engine::Vec2;
using engine::Vec3;

namespace {

// A spot this near the point the tool will work at gets painted enough to match.
constexpr float paintReach = 0.08f;
// A spot this near gets some paint.
constexpr float brushReach = 0.09f;
// A person keeps the nozzle down while the design under the strand (half its drawn width) wants the colour.
constexpr float strandHalfWidth = 0.08f;
// A person sees a spot as bare or wrong when its wanted colour is this faint.
constexpr float looksWrong = 0.5f;
// A painted channel matches the design when it is this near the wanted value.
constexpr float matchWithin = 0.5f;
constexpr float unpainted = 0.001f;
// Matching paint this thin fades below the mark after a few frames under another colour's brush.
constexpr float fragile = 0.65f;
// The spots kept for last: this share of them (the phase ends with a hundredth of them bare), none
// nearer than `reserveMargin` to a spot of another colour, and no brush nearer than `keepOff` before.
constexpr float reserveShare = 0.015f;
constexpr float reserveMargin = 0.06f;
constexpr float reserveDepth = 0.3f;  // deeper than this counts the same
constexpr float reserveCell = 0.1f;
constexpr float keepOff = 0.095f;
// A ring is left after this many degrees of turn however much of it the tool has passed.
constexpr float maxTurn = 3.0f * 360.0f;
// Top rings nearer the middle than this are points.
constexpr float pointRing = 0.05f;
constexpr int aimPatience = 90;
constexpr int pickerPatience = 120;
// How often a person goes back over bare spots while the continue button does not show.
constexpr int maxFillRounds = 6;

// The channel that a vertex's design colour is scored on, as the match scores it.
int dominantChannel(const Color& t) {
    if (t.r > t.g && t.r > t.b && t.r > t.a) return 0;
    if (t.g > t.b && t.g > t.a) return 1;
    if (t.b > t.a) return 2;
    return 3;
}

float channelSum(const Color& c) { return c.r + c.g + c.b + c.a; }

}  // namespace

IcingPlayer::IcingPlayer(PhaseController_Icing& phase, const PlayerStyle& style) : style_(style), phase_(&phase) {}

void IcingPlayer::plan(const CakeView& view) {
    planned_ = true;
    PhaseController_Icing* phase = phase_.get();
    MorfMesh* mesh = phase ? phase->targetChoppedMesh.get() : nullptr;
    if (!mesh) {
        designDone_ = true;
        return;
    }
    const engine::Transform* frame = mesh->transform();
    const std::vector<Color>* targets =
        phase->vcolorTargets() && phase->vcolorTargets()->size() == mesh->vertices.size() ? &*phase->vcolorTargets() : nullptr;
    spots_.resize(mesh->vertices.size());
    for (size_t i = 0; i < spots_.size(); ++i) {
        Spot& s = spots_[i];
        s.at = frame->transformPoint(mesh->vertices[i]);
        const Vec3 n = i < mesh->normals.size() ? engine::safeNormalize(frame->transformDirection(mesh->normals[i]))
                                                : Vec3(0.0f);
        s.face = n.y >= 0.7f ? Spot::Face::Top : n.y <= -0.7f ? Spot::Face::Under : Spot::Face::Side;
        s.height = s.at.y;
        s.radius = glm::length(Vec2(s.at.x - view.axis().x, s.at.z - view.axis().z));
        if (targets) {
            const Color& t = (*targets)[i];
            s.channel = dominantChannel(t);
            s.value = t[s.channel];
        }
    }

    const int colours = std::min<int>(static_cast<int>(phase->cols.size()), 4);
    for (int c = 0; c < colours; ++c) {
        const bool used = std::any_of(spots_.begin(), spots_.end(), [c](const Spot& s) {
            return s.face != Spot::Face::Under && s.channel == c && s.value >= matchWithin;
        });
        if (used) colours_.push_back(c);
    }
    // Fill with a colour that empty surface does not mind: any but the fourth, which the design's empty
    // surface is scored on.
    filler_ = !colours_.empty() && colours_.back() != 3 ? colours_.back() : 0;
    hasColours_ = colours > 0;
    if (!colours_.empty()) job_.channel = colours_.front();
    if (style_.perfect()) chooseReserve();
}

// The spots deepest inside their colour's parts of the design, far from any other colour, are kept bare
// until everything else is right, and piped last: paint there spills only onto its own colour.
void IcingPlayer::chooseReserve() {
    auto usable = [](const Spot& s) { return s.face != Spot::Face::Under && s.value >= matchWithin; };
    // Spots by grid cell, to find each spot's nearest spot of another colour quickly.
    auto cellOf = [](const Vec3& p) { return glm::ivec3(glm::floor(p / reserveCell)); };
    auto key = [](const glm::ivec3& c) {
        return (static_cast<std::int64_t>(c.x + 1024) << 42) | (static_cast<std::int64_t>(c.y + 1024) << 21) |
               static_cast<std::int64_t>(c.z + 1024);
    };
    std::unordered_map<std::int64_t, std::vector<size_t>> cells;
    for (size_t i = 0; i < spots_.size(); ++i)
        if (spots_[i].face != Spot::Face::Under) cells[key(cellOf(spots_[i].at))].push_back(i);
    const int reach = static_cast<int>(std::ceil(reserveDepth / reserveCell));
    std::vector<std::pair<float, size_t>> depths;
    for (size_t i = 0; i < spots_.size(); ++i) {
        const Spot& s = spots_[i];
        if (!usable(s)) continue;
        float depth = reserveDepth;
        const glm::ivec3 c = cellOf(s.at);
        for (int dx = -reach; dx <= reach; ++dx)
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dz = -reach; dz <= reach; ++dz) {
                    const auto found = cells.find(key(c + glm::ivec3(dx, dy, dz)));
                    if (found == cells.end()) continue;
                    for (size_t j : found->second) {
                        const Spot& other = spots_[j];
                        if (usable(other) && other.channel == s.channel) continue;
                        depth = std::min(depth, glm::length(other.at - s.at));
                    }
                }
        if (depth >= reserveMargin) depths.push_back({depth, i});
    }
    std::sort(depths.begin(), depths.end(), std::greater<>());
    const size_t wantedCount = static_cast<size_t>(std::ceil(static_cast<float>(spots_.size()) * reserveShare));
    if (depths.size() > wantedCount) depths.resize(wantedCount);
    for (const auto& [depth, i] : depths) spots_[i].reserved = true;
}

bool IcingPlayer::wanted(size_t i, const Job& job) const {
    const Spot& s = spots_[i];
    if (s.face == Spot::Face::Under) return false;
    if (!style_.perfect() && !job.filler) {
        const bool designWants = s.channel == job.channel && s.value >= matchWithin;
        if (!job.mend) return designWants && !s.laid;
        const Color& painted = phase_->targetChoppedMesh->vcolors[i];
        return designWants && !s.mended && painted[job.channel] < looksWrong;
    }
    if (job.reserve ? s.channel != job.channel || s.gaveUpLast : s.gaveUp || s.reserved) return false;
    const Color& painted = phase_->targetChoppedMesh->vcolors[i];
    if (job.filler) return channelSum(painted) <= unpainted && !(s.channel == job.channel && s.value < matchWithin);
    if (job.spilt && channelSum(painted) - painted[job.channel] <= unpainted) return false;
    return s.channel == job.channel && s.value >= matchWithin &&
           !(std::abs(painted[job.channel] - s.value) < matchWithin);
}

// Painting `channel` here could spoil a spot that matches now: its design wants that channel low, or
// it wants another colour whose paint is thin enough that the brush's fading of it would tip it over.
bool IcingPlayer::harmed(size_t i, int channel) const {
    const Spot& s = spots_[i];
    const Color& painted = phase_->targetChoppedMesh->vcolors[i];
    if (std::abs(painted[s.channel] - s.value) >= matchWithin) return false;
    if (s.channel == channel) return s.value < matchWithin;
    return s.value >= matchWithin && painted[s.channel] < fragile;
}

bool IcingPlayer::bare(size_t i) const { return channelSum(phase_->targetChoppedMesh->vcolors[i]) <= unpainted; }

bool IcingPlayer::inBand(const Spot& s, const Track& track) const {
    if (track.top != (s.face == Spot::Face::Top)) return false;
    const float margin = style_.perfect() ? 0.005f : 0.001f;  // a person's rings barely overlap
    return std::abs((track.top ? s.radius : s.height) - track.at) <= style_.ringSpacing * 0.5f + margin;
}

void IcingPlayer::giveUpBand() {
    for (size_t i = 0; i < spots_.size(); ++i) {
        if (!inBand(spots_[i], *track_) || !wanted(i, job_)) continue;
        Spot& s = spots_[i];
        if (!style_.perfect() && !job_.filler) (job_.mend ? s.mended : s.laid) = true;
        else (job_.reserve ? s.gaveUpLast : s.gaveUp) = true;
    }
}

bool IcingPlayer::choose(const Job& job) {
    if (IcePicker::currentChannelIndex == job.channel) {
        pickerWait_ = 0;
        return true;
    }
    return false;
}

void IcingPlayer::step(Finger& finger, const CakeView& view) {
    if (!phase_ || !phase_->targetChoppedMesh) {
        finger.lift();
        designDone_ = true;
        return;
    }
    if (!planned_) plan(view);
    if (spots_.size() != phase_->targetChoppedMesh->vcolors.size()) {
        finger.lift();
        designDone_ = true;
        return;
    }

    if (!track_ && !pickNext()) {
        finger.lift();
        return;
    }
    if (!choose(job_)) {
        finger.lift();
        const IcePicker* picker = IcePicker::instance.get();
        const engine::Button* button = picker && job_.channel < static_cast<int>(picker->buttons.size())
                                           ? picker->buttons[static_cast<size_t>(job_.channel)].get()
                                           : nullptr;
        if (!finger.held()) finger.tapButton(button);
        if (++pickerWait_ > pickerPatience) {
            // The colour can't be picked: leave its part of the design.
            for (size_t i = 0; i < spots_.size(); ++i)
                if (wanted(i, job_)) spots_[i].gaveUp = spots_[i].gaveUpLast = true;
            track_.reset();
            pickerWait_ = 0;
        }
        return;
    }
    runTrack(finger, view);
}

// The lowest ring on the side, then the outermost on the top, through spots the job wants.
std::optional<Track> IcingPlayer::ringFor(const Job& job) const {
    float lowest = 1e9f, outermost = -1.0f;
    for (size_t i = 0; i < spots_.size(); ++i) {
        if (!wanted(i, job)) continue;
        const Spot& s = spots_[i];
        if (s.face == Spot::Face::Side) lowest = std::min(lowest, s.height);
        else outermost = std::max(outermost, s.radius);
    }
    const float half = style_.ringSpacing * 0.5f;
    if (style_.perfect()) {
        if (lowest < 1e8f) return Track{false, lowest + half};
        if (outermost >= 0.0f) return Track{true, std::max(outermost - half, 0.0f)};
        return std::nullopt;
    }
    // A person lays a strand along the middle of a part narrower than it.
    if (lowest < 1e8f) {
        float highest = lowest;
        for (size_t i = 0; i < spots_.size(); ++i)
            if (spots_[i].face == Spot::Face::Side && spots_[i].height <= lowest + 2.0f * half && wanted(i, job))
                highest = std::max(highest, spots_[i].height);
        return Track{false, 0.5f * (lowest + highest)};
    }
    if (outermost >= 0.0f) {
        float innermost = outermost;
        for (size_t i = 0; i < spots_.size(); ++i)
            if (spots_[i].face == Spot::Face::Top && spots_[i].radius >= outermost - 2.0f * half && wanted(i, job))
                innermost = std::min(innermost, spots_[i].radius);
        return Track{true, std::max(0.5f * (outermost + innermost), 0.0f)};
    }
    return std::nullopt;
}

// Each colour first puts right the spots that other colours spilled onto, leaving bare spots alone
// while at it, and only then pipes the rest; the colours go one after the other, so that the last one's
// spill lands only on finished paint, and once all are through, each has another go at what is left.
// Then the filler.
bool IcingPlayer::pickNext() {
    if (!style_.perfect()) return pickNextAsPerson();
    std::vector<int> order;
    const auto current = std::find(colours_.begin(), colours_.end(), job_.channel);
    if (!job_.filler && current != colours_.end()) order.insert(order.end(), current, colours_.end());
    for (int c : colours_)
        if (std::find(order.begin(), order.end(), c) == order.end()) order.push_back(c);
    for (int c : order)
        for (const bool spilt : {true, false}) {
            const Job job{c, false, spilt, false};
            if (const std::optional<Track> ring = ringFor(job)) {
                begin(job, *ring);
                return true;
            }
        }
    for (int c : order) {
        const Job last{c, false, false, true};
        if (const std::optional<Track> ring = ringFor(last)) {
            begin(last, *ring);
            return true;
        }
    }
    designDone_ = true;
    if (!hasColours_) return false;
    const Job fill{filler_, true, false, false};
    if (const std::optional<Track> ring = ringFor(fill)) {
        begin(fill, *ring);
        return true;
    }
    return false;
}

// A person pipes each colour's part ring by ring, in the order of the picker, then looks over the cake
// once for spots that show bare or the wrong colour (a hurried one only when the continue button does
// not show yet); then bare cake gets the last colour.
bool IcingPlayer::pickNextAsPerson() {
    for (const bool mend : {false, true}) {
        // A hurried player moves on once the design is piped, if the continue button lets them.
        if (mend && !style_.mends) designDone_ = true;
        for (int c : colours_) {
            const Job job{c, false, false, false, mend};
            if (const std::optional<Track> ring = ringFor(job)) {
                begin(job, *ring);
                return true;
            }
        }
    }
    designDone_ = true;
    if (!hasColours_) return false;
    const Job fill{filler_, true, false, false, false};
    for (int round = 0; round < 2; ++round) {
        if (const std::optional<Track> ring = ringFor(fill)) {
            begin(fill, *ring);
            return true;
        }
        // No continue button yet and the cake still shows bare spots: another go at them.
        if (fillRounds_++ >= maxFillRounds) break;
        for (size_t i = 0; i < spots_.size(); ++i)
            if (bare(i)) spots_[i].gaveUp = false;
    }
    return false;
}

// Whether the design under a nozzle at `tool` asks for the colour in hand (a hurried hand stays down a
// little past the part's edge).
bool IcingPlayer::pipeHere(const Vec3& tool) const {
    const float reach = strandHalfWidth + style_.spill;
    for (size_t i = 0; i < spots_.size(); ++i)
        if (glm::length(spots_[i].at - tool) < reach && wanted(i, job_)) return true;
    return false;
}

// Whether piping at `tool` gains more matching spots than it spoils, and keeps off the spots kept for last.
bool IcingPlayer::paysHere(const Vec3& tool, const Job& job) const {
    int gain = 0, harm = 0;
    bool keptBack = false;
    for (size_t i = 0; i < spots_.size(); ++i) {
        const Spot& s = spots_[i];
        const float d = glm::length(s.at - tool);
        if (d < paintReach && wanted(i, job)) ++gain;
        if (d < brushReach && harmed(i, job.channel)) ++harm;
        if (s.reserved && !(job.reserve && s.channel == job.channel) && d < keepOff && bare(i))
            keptBack = true;
    }
    return gain > 0 && harm <= gain && !keptBack;
}

void IcingPlayer::begin(const Job& job, const Track& ring) {
    job_ = job;
    track_ = ring;
    turned_ = 0.0f;
    framesWithoutAim_ = 0;
    covered_.reset();
    lastAngle_.reset();
}

void IcingPlayer::runTrack(Finger& finger, const CakeView& view) {
    const Job& job = job_;
    if (peelAt_) {
        peelTurned_ += std::abs(view.lastTurnDegrees());
        if (peelTurned_ < 360.0f) {
            finger.hold(*peelAt_);
            return;
        }
        peelAt_.reset();
        finger.lift();
        return;
    }
    turned_ += view.lastTurnDegrees();

    bool bandLeft = false;
    for (size_t i = 0; i < spots_.size() && !bandLeft; ++i) bandLeft = inBand(spots_[i], *track_) && wanted(i, job);
    // A ring round the middle of the top has no room to go round: a turn covers it.
    const bool ringDone = track_->top && track_->at < pointRing ? turned_ >= 360.0f : covered_.all();
    if (!bandLeft || ringDone || turned_ >= maxTurn || framesWithoutAim_ > aimPatience) {
        if (bandLeft || !style_.perfect()) giveUpBand();
        track_.reset();
        finger.lift();
        return;
    }

    const float lastAzimuth = azimuth_;
    const std::optional<CakeView::Aim> aim = view.aim(*track_, azimuth_, finger);
    if (!aim) {
        ++framesWithoutAim_;
        lastAngle_.reset();
        finger.lift();
        return;
    }
    framesWithoutAim_ = 0;
    if (azimuth_ != lastAzimuth) lastAngle_.reset();

    const Vec3 tool = view.afterTurn(aim->point);
    const bool pays = !style_.perfect() && !job.filler ? pipeHere(tool) : paysHere(tool, job);
    // Film on the board where the finger would go down: that touch would peel, not pipe. Peel the
    // film's circle under the finger first, holding still for a turn of the cake.
    if (pays && !finger.held() && PeelController::filmAt(aim->finger)) {
        peelAt_ = aim->finger;
        peelTurned_ = 0.0f;
    }
    if (pays)
        finger.holdAt(aim->finger);
    else
        finger.lift();

    // The part of the ring the tool passed over, painting or with nothing to paint, is done for now.
    const bool worked = !pays || finger.held();
    const float angle =
        std::atan2(tool.z - view.axis().z, tool.x - view.axis().x) * 180.0f / std::numbers::pi_v<float>;
    if (worked) cover(lastAngle_.value_or(angle), angle);
    lastAngle_ = worked ? std::optional<float>(angle) : std::nullopt;
}

void IcingPlayer::cover(float from, float to) {
    float span = engine::deltaAngle(from, to);
    if (std::abs(span) > 30.0f) span = 0.0f;  // a jump, not a sweep
    const int bins = static_cast<int>(covered_.size());
    const float binSize = 360.0f / static_cast<float>(bins);
    const int steps = 1 + static_cast<int>(std::abs(span) / binSize);
    for (int k = 0; k <= steps; ++k) {
        const float a = to - span + span * static_cast<float>(k) / static_cast<float>(steps);
        const int bin = static_cast<int>(std::floor(engine::repeat(a, 360.0f) / binSize));
        covered_.set(static_cast<size_t>(std::clamp(bin, 0, bins - 1)));
    }
}
