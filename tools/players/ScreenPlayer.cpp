#include "tools/players/ScreenPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "tools/players/Turn.h"

using engine::Rect;
using engine::Rgba8;
using engine::UiElement;
using engine::Vec2;

namespace {

// "Level 12" -> 12; 0 for anything else.
int levelNumber(const std::string& text) {
    const size_t at = text.rfind(' ');
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 1);
}

// Where a finger holds to work ring `ring` of a drum, the top's rings (by radius, outermost last) first,
// then the side's (by height, from the rim down): in front of the middle, the tool's lift below it.
Vec2 ringFinger(const sight::Drum& drum, int topRings, int sideRings, int ring, float lift) {
    const bool top = ring < topRings;
    const float along = top ? (ring + 0.5f) / topRings : (ring - topRings + 0.5f) / sideRings;
    return drum.point({top, 0.0f, top ? -along : along}) - Vec2(0.0f, lift);
}

// Where a place of the cake shows in the design. A tier's top hidden under the tier on it is taken to
// be as its visible rim at the same angle, as a person guesses.
Vec2 designPoint(const sight::Drum& tier, const std::optional<sight::Drum>& above, sight::Drum::Place at) {
    const Vec2 q = tier.point(at);
    if (!above || !at.top || !above->place(q)) return q;
    // Straight out from the middle; from the middle itself towards the near rim, which is in front.
    const float r = std::hypot(at.u, at.v);
    const float du = r > 0.05f ? at.u / r : 0.0f, dv = r > 0.05f ? at.v / r : -1.0f;
    for (float out = std::max(r, 0.05f); out <= 0.98f; out += 0.05f) {
        const Vec2 p = tier.point({true, du * out, dv * out});
        if (!above->place(p)) return p;
    }
    return tier.point({true, du * 0.98f, dv * 0.98f});
}

// The side's height from the lowest cake below the top's middle, column by column across the middle
// (the median, as the resting tool hangs below a few). A patch of the top the sight misses (bare
// sponge, a gap between strands) breaks a column where the drum's own reading stops, so that the side
// comes out short or below zero and the strokes miss the foot, or never start.
float sideToFoot(const sight::Shape& s, const sight::Drum& d) {
    std::vector<float> heights;
    for (int column = 0; column < s.columns; ++column) {
        const float u = (s.point(column, 0).x - d.cx) / d.a;
        if (std::abs(u) > 0.6f) continue;
        for (int r = 0; r < s.rows && s.point(column, r).y < d.topY; ++r)
            if (s.at(column, r)) {
                heights.push_back(d.topY - s.point(column, r).y + s.step * 0.5f - d.b * std::sqrt(1.0f - u * u));
                break;
            }
    }
    if (heights.empty()) return d.side;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return std::max(d.side, heights[heights.size() / 2]);
}

// The design view hides the back of a tall cake's top. A person takes the drum to go on round behind it:
// a row that stops at the view's edge reaches as far past the cake's middle as it starts before it.
sight::Shape roundBehind(sight::Shape s, const std::optional<Rect>& preview) {
    if (!preview || s.count == 0) return s;
    const float edge = preview->x - 1.5f * static_cast<float>(s.step);
    auto ends = [&](int r, int& from, int& to) {
        from = -1, to = -1;
        for (int c = 0; c < s.columns; ++c)
            if (s.at(c, r)) to = c, from = from < 0 ? c : from;
    };
    // The middle, from the rows the view leaves whole.
    float middle = 0.0f;
    int whole = 0;
    for (int r = 0; r < s.rows; ++r) {
        int from = 0, to = 0;
        ends(r, from, to);
        if (from < 0 || s.point(to, r).x >= edge || s.point(0, r).y >= preview->y + preview->height) continue;
        middle += 0.5f * (s.point(from, r).x + s.point(to, r).x);
        ++whole;
    }
    if (whole == 0) return s;
    middle /= static_cast<float>(whole);
    for (int r = 0; r < s.rows; ++r) {
        const float y = s.point(0, r).y;
        int from = 0, to = 0;
        ends(r, from, to);
        if (from < 0 || y < preview->y || y >= preview->y + preview->height || s.point(to, r).x < edge) continue;
        const float far = 2.0f * middle - s.point(from, r).x;
        for (int c = to + 1; c < s.columns && s.point(c, r).x <= far; ++c) {
            s.filled[static_cast<size_t>(r) * s.columns + c] = true;
            ++s.count;
        }
        const float right = std::min(far + 0.5f * s.step, s.area.x + s.columns * s.step);
        if (right > s.box.x + s.box.width) s.box.width = right - s.box.x;
    }
    return s;
}

}  // namespace

ScreenPlayer::Style ScreenPlayer::Style::careful() {
    Style s;
    s.name = "careful";
    s.hand = {0.25f, 0.40f, 1.0f, 0.05f, 900.0f};
    s.ringGap = 9.0f;
    s.leftOver = 0.02f;
    s.secondLook = true;
    s.smoothEnough = 0.97f;
    s.swingCrossings = 4;
    s.tapSpread = 0.04f;
    s.leastHold = 4.0f;
    s.enoughMatch = 0.94f;
    s.smoothSpeed = 170.0f;
    return s;
}

ScreenPlayer::Style ScreenPlayer::Style::casual() {
    Style s;
    s.name = "casual";
    s.hand = {0.28f, 0.40f, 2.0f, 0.08f, 1000.0f};
    s.ringGap = 13.0f;
    s.leftOver = 0.05f;
    s.secondLook = true;
    s.smoothEnough = 0.93f;
    s.swingCrossings = 3;
    s.tapSpread = 0.07f;
    s.leastHold = 3.0f;
    s.enoughMatch = 0.72f;
    s.smoothSpeed = 200.0f;
    return s;
}

ScreenPlayer::Style ScreenPlayer::Style::rough() {
    Style s;
    s.name = "rough";
    s.hand = {0.30f, 0.40f, 3.0f, 0.12f, 1200.0f};
    s.ringGap = 18.0f;
    s.leftOver = 0.12f;
    s.secondLook = false;
    s.smoothEnough = 0.85f;
    s.swingCrossings = 2;
    s.tapSpread = 0.12f;
    s.leastHold = 2.0f;
    s.enoughMatch = 0.48f;
    s.smoothSpeed = 240.0f;
    return s;
}

std::optional<ScreenPlayer::Style> ScreenPlayer::Style::named(std::string_view name) {
    if (name == "careful") return careful();
    if (name == "casual") return casual();
    if (name == "rough") return rough();
    return std::nullopt;
}

ScreenPlayer::ScreenPlayer(int firstLevel, int lastLevel, Style style)
    : last_(lastLevel), next_(firstLevel), style_(std::move(style)), hand_(style_.hand),
      random_(20270104u) {}

void ScreenPlayer::tap(const UiElement& e, float seenAt) { hand_.tap(e.rect.center(), seenAt); }

void ScreenPlayer::see(const Look& look) {
    nextLook_ = look.time + LOOK_INTERVAL;
    if (dismissWindows(look)) return;
    if (!look.text("LevelName").empty() && !look.text("Instruction").empty()) {
        playLevel(look);
        return;
    }
    if (level_ > 0 && !phase_.empty()) notePhase(look, "");
    if (!hand_.busy() && look.find("PlayButton")) chooseLevel(look);
}

bool ScreenPlayer::dismissWindows(const Look& look) {
    if (hand_.busy()) return false;
    for (const char* window : {"HouseAdClose", "SkipRating"})
        if (const UiElement* close = look.tappable(window)) {
            tap(*close, look.time);
            return true;
        }
    // The promotion card's shade hides it at any touch: beside the card, near the screen's top.
    if (const UiElement* shade = look.find("CrossPromoShade")) {
        hand_.tap(Vec2(shade->rect.center().x, shade->rect.y + shade->rect.height * 0.9f), look.time);
        return true;
    }
    const UiElement* next = look.tappable("NextLevelButton");
    if (!next) next = look.tappable("SuccessNext");
    if (!next) return false;
    if (level_ > 0) {
        notePhase(look, "");
        engine::Log::info("The " + style_.name + " player finished level " + std::to_string(level_));
        next_ = level_ + 1;
        level_ = 0;
    }
    if (next_ > last_) {
        finished_ = true;
        return true;
    }
    tap(*next, look.time);
    return true;
}

void ScreenPlayer::chooseLevel(const Look& look) {
    const UiElement* play = look.tappable("PlayButton");
    for (const UiElement& e : look.ui)
        if (e.parent >= 0 && e.name == "Label" && play && look.ui[e.parent].name == "PlayButton" &&
            levelNumber(e.text) == next_)
            return tap(*play, look.time);
    // The level's tile, when this area shows it; else the arrow towards it.
    for (const UiElement& e : look.ui)
        if (e.name == "Name" && levelNumber(e.text) == next_ && e.parent >= 0) {
            const UiElement& tile = look.ui[e.parent];
            if (tile.tappable) return tap(tile, look.time);
            finished_ = true;
            error_ = "level " + std::to_string(next_) + " is locked";
            engine::Log::error("The " + style_.name + " player stops: " + error_);
            return;
        }
    int shown = 0;
    for (const UiElement& e : look.ui)
        if (e.name == "Name" && levelNumber(e.text) > 0) shown = levelNumber(e.text);
    const UiElement* arrow = look.tappable(shown < next_ ? "NextArea" : "PrevArea");
    if (arrow) tap(*arrow, look.time);
}

void ScreenPlayer::notePhase(const Look& look, const std::string& kind) {
    if (kind == phase_) return;
    if (!phase_.empty() && level_ > 0) phaseTimes_.push_back({level_, phase_, look.time - phaseSince_});
    phase_ = kind;
    phaseSince_ = look.time;
    wrongHistory_.clear();
    if (holding_) hand_.cancel();
    holding_ = false;
    crossings_.clear();
    recentDrums_.clear();
    lastSwingAt_ = -1.0f;
    droppedAt_ = -1.0f;
    smoothRow_ = 0;
    smoothFillBefore_ = -1.0f;
}

void ScreenPlayer::playLevel(const Look& look) {
    const int shown = levelNumber(look.text("LevelName"));
    if (shown != level_) {
        level_ = shown;
        levelSince_ = look.time;
        phase_.clear();
        engine::Log::info("The " + style_.name + " player plays level " + std::to_string(level_));
    }
    if (look.time - levelSince_ > LEVEL_PATIENCE) {
        finished_ = true;
        error_ = "level " + std::to_string(level_) + " stuck: not ended after " +
                 std::to_string(static_cast<int>(LEVEL_PATIENCE)) + " seconds";
        engine::Log::error("The " + style_.name + " player stops: " + error_);
        return;
    }
    const std::string instruction = look.text("Instruction");
    const std::string kind = instruction == "Add Icing!"      ? "icing"
                             : instruction == "Smooth It Out" ? "smoothing"
                             : instruction == "Tap to Drop!"  ? "drop"
                                                              : "";
    notePhase(look, kind);
    if (hand_.busy() && kind != "drop" && !holding_) return;
    if (holding_ && kind != "icing" && kind != "smoothing") hand_.cancel();
    // The turntable at its first speed: the tables are of a person who leaves it alone.
    const std::string speed = look.text("SpeedText");
    if (!hand_.busy() && !speed.empty() && speed != "Speed x1") {
        const bool faster = speed.find("x0.") != std::string::npos;
        if (const UiElement* b = look.tappable(faster ? "SpeedUp" : "SpeedDown")) return tap(*b, look.time);
    }
    if (kind == "icing") pipe(look);
    if (kind == "smoothing") smooth(look);
    if (kind == "drop") drop(look);
}

std::vector<ScreenPlayer::Swatch> ScreenPlayer::swatches(const Look& look) const {
    std::vector<Swatch> out;
    for (size_t i = 0; i < look.ui.size(); ++i) {
        const UiElement& e = look.ui[i];
        if (e.name.rfind("Colour", 0) != 0 || e.name.size() != 7 || !std::isdigit(static_cast<unsigned char>(e.name[6])))
            continue;
        Swatch s;
        s.rect = e.rect;
        // Between the middle (the marker of the colour in hand) and the rim.
        const Vec2 p = e.rect.center() + Vec2(0.0f, e.rect.height * 0.3f);
        if (look.frame.inside(int(p.x), int(p.y))) s.colour = look.frame.at(int(p.x), int(p.y));
        for (const UiElement& m : look.ui)
            if (m.name == "Marker" && m.parent == static_cast<int>(i)) s.selected = true;
        out.push_back(s);
    }
    return out;
}

// Compares the cake with the design view, each spot of the cake where it would be in the design, and
// pipes a ring (the top at a radius, the side at a height) where most is not yet the colour it wants.
void ScreenPlayer::pipe(const Look& look) {
    std::vector<Swatch> colours = swatches(look);
    const std::optional<Rect> preview = sight::findPreview(look.frame);
    const UiElement* next = look.tappable("ContinueButton");
    if (!preview) {
        if (next && !hand_.busy()) tap(*next, look.time);
        return;
    }
    sight::Shape cake = sight::cake(look, preview, 4);
    const sight::Shape design = sight::previewCake(look, *preview);
    // The tier on top of the turntable is the one being iced; the design view shows every tier, so it
    // is the tier as many from the bottom there, its top hidden where the tiers above stand on it.
    // A cake of one tier is read whole: strands and the tool beside it are not taken for a tier. So is
    // the first tier of a design of several: the whole design's outline is its best guess.
    const int tiers = sight::tierCount(design), cakeTiers = tiers > 1 ? sight::tierCount(cake) : 1;
    const int tier = cakeTiers > 1 ? std::max(0, tiers - cakeTiers) : -1;
    // A chocolate sponge is as dark as a shadow: where most of what stands there is dark, the dark counts.
    if (sight::Shape dark = sight::cake(look, preview, 4, true); cake.count * 3 < dark.count) cake = std::move(dark);
    sight::Drum drum = sight::drumOf(cake, cakeTiers > 1 ? 0 : -1);
    // A side read from under the top's near rim, as a crowded top can make it, is no side at all.
    drum.side = std::max(0.0f, drum.side);
    if (drum.valid()) drum = steady(drum);
    const sight::Drum target = sight::drumOf(design, tier);
    const std::optional<sight::Drum> above = tier > 0 ? std::optional(sight::drumOf(design, tier - 1)) : std::nullopt;
    const bool onTop = tier <= 0;
    if (!drum.valid() || !target.valid()) return;
    // No colour row: the one cream there is, as the design shows it.
    if (colours.empty()) {
        const Vec2 middle = target.point({onTop, 0.0f, onTop ? 0.0f : 0.5f});
        colours.push_back({Rect{}, look.frame.at(int(middle.x), int(middle.y)), true});
    }
    auto nearest = [&](const Rgba8& c, float within) {
        int best = -1;
        float bestGap = within;
        for (size_t i = 0; i < colours.size(); ++i) {
            const float g = sight::hueGap(c, colours[i].colour) +
                            std::abs(sight::brightness(c) - sight::brightness(colours[i].colour)) * 0.05f;
            if (g < bestGap) best = static_cast<int>(i), bestGap = g;
        }
        return best;
    };
    // The colour the design wants at a place of the cake; -1 where it shows none.
    auto wantAt = [&](sight::Drum::Place at) {
        const Vec2 q = designPoint(target, above, at);
        if (!preview->contains(q) || !look.frame.inside(int(q.x), int(q.y))) return -1;
        return nearest(look.frame.at(int(q.x), int(q.y)), 45.0f);
    };
    // Whether the view held still since the last look: it swings to the face last piped between strokes.
    const bool still = lastDrum_ && std::abs(lastDrum_->topY - drum.topY) < 4.0f && std::abs(lastDrum_->b - drum.b) < 4.0f &&
                       std::abs(lastDrum_->side - drum.side) < 6.0f;
    lastDrum_ = drum;
    // The turntable's turn, from how far the design's top moved since the last look.
    readSpin(designRing(wantAt, true, 0.6f), look.time);
    // Rings a strand apart: on the top by radius, on the side by height.
    const int topRings = std::max(2, static_cast<int>(drum.a / style_.ringGap));
    const int sideRings = std::max(1, static_cast<int>(drum.side / style_.ringGap));
    const int rings = topRings + sideRings;
    const int n = static_cast<int>(colours.size());
    std::vector<std::vector<int>> wrong(n, std::vector<int>(rings, 0));
    std::vector<int> ringCells(rings, 0);
    int seen = 0, total = 0;
    std::vector<signed char> classes(static_cast<size_t>(cake.rows) * cake.columns, -2);
    for (int r = 0; r < cake.rows; ++r)
        for (int c = 0; c < cake.columns; ++c) {
            if (!cake.at(c, r)) continue;
            const Vec2 p = cake.point(c, r);
            const std::optional<sight::Drum::Place> at = drum.place(p);
            if (!at) continue;
            const int want = wantAt(*at);
            if (want < 0) continue;
            ++seen;
            const int now = nearest(look.frame.at(int(p.x), int(p.y)), 22.0f);
            classes[static_cast<size_t>(r) * cake.columns + c] = static_cast<signed char>(now);
            const int ring = at->top ? std::min(topRings - 1, static_cast<int>(std::hypot(at->u, at->v) * topRings))
                                     : topRings + std::min(sideRings - 1, static_cast<int>(at->v * sideRings));
            ++ringCells[ring];
            if (now == want) continue;
            ++wrong[want][ring];
            ++total;
        }
    auto ringPoint = [&](int ring) { return ringFinger(drum, topRings, sideRings, ring, toolLift(look)); };

    // A ring under way: hold on while the turntable brings wrong cream of that ring under the nozzle.
    if (holding_ && hand_.busy() && timed_) return;
    if (holding_ && hand_.busy()) {
        // Where fresh cream shows in front of the finger is where the nozzle pipes: aim it at the ring.
        if (hand_.down() && previousClasses_.size() == classes.size()) {
            float sum = 0.0f;
            int fresh = 0;
            for (int r = 0; r < cake.rows; ++r)
                for (int c = 0; c < cake.columns; ++c) {
                    const size_t i = static_cast<size_t>(r) * cake.columns + c;
                    const Vec2 p = cake.point(c, r);
                    if (classes[i] == holdColour_ && previousClasses_[i] != holdColour_ && previousClasses_[i] != -2 &&
                        std::abs(p.x - hand_.position().x) < drum.a * 0.35f)
                        sum += p.y, ++fresh;
                }
            const float aim = ringPoint(holdRing_).y + toolLift(look);
            if (fresh >= 3 && std::abs(aim - sum / fresh) > 6.0f)
                hand_.slide(hand_.position() + Vec2(0.0f, (aim - sum / fresh) * 0.8f), look.time);
        }
        previousClasses_ = classes;
        holdWrong_.push_back(wrong[holdColour_][holdRing_]);
        const size_t k = holdWrong_.size();
        const int first = holdWrong_.front();
        const int recent = *std::min_element(holdWrong_.end() - std::min<size_t>(k, 4), holdWrong_.end());
        const int before = k >= 12 ? *std::min_element(holdWrong_.end() - 12, holdWrong_.end() - 8) : first + 1;
        const bool done = recent <= first * 0.15f || recent >= before;
        // A ring takes the turntable a few seconds: no one lifts before it has gone round a while.
        if ((done && look.time - holdSince_ > style_.leastHold) || look.time - holdSince_ > 15.0f) hand_.cancel();
        return;
    }
    if (hand_.busy()) return;
    if (holding_) {
        holding_ = false;
        wrongHistory_.push_back(total);
    }
    const size_t h = wrongHistory_.size();
    // Eight rings that took away less than a twentieth of what was wrong: more will not help.
    const bool stalled = h > 8 && wrongHistory_[h - 1] > wrongHistory_[h - 9] * 0.95f;
    // The bar past the star the player wants, with a little to spare, or hardly anything left to mend.
    const bool goodEnough = (seen > 0 && total <= seen * style_.leftOver) || sight::progressFill(look) >= style_.enoughMatch;
    const bool firstPassOnly = !style_.secondLook && static_cast<int>(h) >= rings && next;
    // After a minute and a half of piping, with the continue button there, a person takes it.
    const bool tired = look.time - phaseSince_ > 90.0f;
    if ((goodEnough || stalled || firstPassOnly || tired) && next) return tap(*next, look.time);

    std::vector<int> perColour(n, 0);
    for (int i = 0; i < n; ++i)
        for (int w : wrong[i]) perColour[i] += w;
    int colour = -1;
    // The colour in hand while it still has wrong places, unless another has far more of them.
    int most = -1;
    for (int i = 0; i < n; ++i) {
        if (perColour[i] > 6 && (most < 0 || perColour[i] > perColour[most])) most = i;
        if (colours[i].selected && perColour[i] > 6) colour = i;
    }
    if (colour < 0 || perColour[colour] * 2 < perColour[most]) colour = most;
    if (colour < 0) {
        if (next) tap(*next, look.time);
        return;
    }
    if (!colours[colour].selected) return hand_.tap(colours[colour].rect.center(), look.time);

    // The ring with the largest share wrong (a ring on the slanted top shows fewer pixels than one on
    // the side); the one just piped counts less, its cream may still be on its way round.
    int ring = -1;
    float best = 0.0f;
    for (int k = 0; k < rings; ++k) {
        const Vec2 finger = ringPoint(k);
        if (wrong[colour][k] < 3 || finger.y < cake.area.y || look.onControl(finger, 8.0f)) continue;
        float score = static_cast<float>(wrong[colour][k]) / static_cast<float>(ringCells[k]);
        if (k == holdRing_) score *= 0.5f;
        if (score > best) best = score, ring = k;
    }
    if (ring < 0) {
        if (next) tap(*next, look.time);
        return;
    }
    // A ring starts only once the view holds still, or after a while if the reading keeps moving.
    if (!still) {
        if (waitSince_ < 0.0f) waitSince_ = look.time;
        if (look.time - waitSince_ < 2.0f) return;
    }
    waitSince_ = -1.0f;
    // Held still in front of the cake, a little off where it was meant, as a hand spaces rings. Where
    // the ring wants other colours too (halves, stripes), the finger is down only while the part that
    // wants this one passes under the nozzle.
    std::normal_distribution<float> off(0.0f, style_.ringGap * 0.25f);
    const Vec2 finger = ringPoint(ring) + Vec2(off(random_), off(random_));
    // Film on the board where the finger would go down: that touch peels, not pipes. Held still there
    // for a turn of the cake, the film's circle under it comes off.
    if (sight::filmAt(look.frame, finger)) {
        hand_.press(finger, turnSeconds() + 0.5f, look.time);
        holding_ = timed_ = true;
        return;
    }
    const bool top = ring < topRings;
    const float along = top ? (ring + 0.5f) / topRings : (ring - topRings + 0.5f) / sideRings;
    timed_ = pressWhereWanted(designRing(wantAt, top, along), colour, finger, look.time);
    if (!timed_) hand_.press(finger, 30.0f, look.time);
    holding_ = true;
    holdSince_ = look.time;
    holdRing_ = ring;
    holdColour_ = colour;
    holdWrong_.clear();
    previousClasses_.clear();
}

sight::Drum ScreenPlayer::steady(const sight::Drum& seen) {
    recentDrums_.push_back(seen);
    if (recentDrums_.size() > 12) recentDrums_.erase(recentDrums_.begin());
    std::vector<sight::Drum> alike;
    for (const sight::Drum& d : recentDrums_)
        if (std::abs(d.b / d.a - seen.b / seen.a) < 0.05f && std::abs(d.topY - seen.topY) < 25.0f) alike.push_back(d);
    auto median = [&](float sight::Drum::*field) {
        std::vector<float> v;
        for (const sight::Drum& d : alike) v.push_back(d.*field);
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    sight::Drum d;
    d.cx = median(&sight::Drum::cx);
    d.topY = median(&sight::Drum::topY);
    d.a = median(&sight::Drum::a);
    d.b = median(&sight::Drum::b);
    d.side = median(&sight::Drum::side);
    return d;
}

std::vector<int> ScreenPlayer::designRing(const std::function<int(sight::Drum::Place)>& wantAt, bool top, float along) {
    std::vector<int> ring(kAngles, -1);
    auto angle = [](int k) { return turn::FULL * static_cast<float>(k) / kAngles; };
    for (int k = 0; k < kAngles; ++k)
        if (top) ring[k] = wantAt({true, along * std::cos(angle(k)), along * std::sin(angle(k))});
        else if (std::sin(angle(k)) < -0.3f) ring[k] = wantAt({false, std::cos(angle(k)), along});
    if (top) return ring;
    // The back of the side does not show: where the front follows the slices of the top, so does the
    // back; else it is as the front shows most.
    const std::vector<int> rim = designRing(wantAt, true, 0.92f);
    int seen = 0, alike = 0;
    std::vector<int> counts(16, 0);
    for (int k = 0; k < kAngles; ++k)
        if (ring[k] >= 0) {
            ++seen;
            alike += ring[k] == rim[k] ? 1 : 0;
            if (ring[k] < 16) ++counts[ring[k]];
        }
    if (seen == 0) return ring;
    const int most = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    for (int k = 0; k < kAngles; ++k)
        if (std::sin(angle(k)) >= -0.3f) ring[k] = alike >= seen * 0.75f ? rim[k] : most;
    return ring;
}

void ScreenPlayer::readSpin(const std::vector<int>& ring, float now) {
    const std::vector<int> before = std::move(designTurn_);
    const float dt = now - designTurnAt_;
    designTurn_ = ring;
    designTurnAt_ = now;
    if (dt < 0.1f || dt > 0.6f) return;
    const std::optional<float> turned = turn::turned(before, ring);
    if (!turned) return;
    spins_.push_back(*turned / dt);
    if (spins_.size() > 9) spins_.erase(spins_.begin());
}

float ScreenPlayer::spin() const {
    if (spins_.empty()) return 0.0f;
    std::vector<float> sorted = spins_;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    return sorted[sorted.size() / 2];
}

float ScreenPlayer::turnSeconds() const {
    const float s = std::abs(spin());
    return s > 0.3f ? turn::FULL / s : 4.0f;
}

bool ScreenPlayer::pressWhereWanted(const std::vector<int>& ring, int colour, Vec2 finger, float now) {
    int wanted = 0, known = 0;
    for (int c : ring) {
        known += c >= 0 ? 1 : 0;
        wanted += c == colour ? 1 : 0;
    }
    if (spins_.size() < 3 || known == 0 || wanted >= known * 0.95f) return false;
    const float spin = this->spin();
    if (std::abs(spin) < 0.05f) return false;
    // Planned a reaction ahead, as a person sees the border coming round; none when the ring has no
    // part for this colour worth a press, and the ring counts as done.
    const float lead = style_.hand.reactionMax + 0.05f;
    if (const std::optional<turn::Span> span = turn::nextSpan(ring, colour, spin, lead, 0.25f))
        hand_.pressAt(finger, now + span->from, span->to - span->from);
    return true;
}

// Draws the spatula up the cake's middle and back down while the turntable turns, each stroke a little
// to one side of the last and the finger lifted between them, until the bar is full enough or a dozen
// strokes gave next to nothing.
void ScreenPlayer::smooth(const Look& look) {
    const float fill = sight::progressFill(look);
    const UiElement* next = look.tappable("ContinueButton");
    const bool done = next && fill >= style_.smoothEnough;
    if (holding_ && hand_.busy()) {
        if (done) hand_.cancel();
        return;
    }
    if (hand_.busy()) return;
    if (holding_) {
        holding_ = false;
        ++smoothRow_;
    }
    if (done || (next && look.time - phaseSince_ > 60.0f)) return tap(*next, look.time);
    constexpr int kRound = 12;
    if (smoothRow_ > 0 && smoothRow_ % kRound == 0) {
        if (smoothFillBefore_ >= 0.0f && fill < smoothFillBefore_ + 0.01f && next) return tap(*next, look.time);
        smoothFillBefore_ = fill;
    }
    if (smoothFillBefore_ < 0.0f) smoothFillBefore_ = fill;
    // On a cake of tiers the top one is being smoothed.
    const std::optional<Rect> preview = sight::findPreview(look.frame);
    const bool tiers = preview && sight::tierCount(sight::previewCake(look, *preview)) > 1;
    // Dark creams and the shaded side count as cake, and the rows the design view cuts go on behind it.
    const sight::Shape shape = roundBehind(sight::cake(look, preview, 6, true), preview);
    sight::Drum drum = sight::drumOf(shape, tiers ? 0 : -1);
    if (!tiers && drum.a > 8.0f) drum.side = sideToFoot(shape, drum);
    if (!drum.valid()) return;
    constexpr float kSideways[] = {0.0f, 0.12f, -0.12f, 0.25f, -0.25f};
    std::normal_distribution<float> off(0.0f, 0.03f);
    const float u = std::clamp(kSideways[smoothRow_ % 5] + off(random_), -0.6f, 0.6f);
    const Vec2 lift(0.0f, toolLift(look));
    // From the side's foot to near the top's far rim, the tool an eighth of the screen above the finger;
    // the finger stays clear of the controls below the cake.
    Vec2 low = drum.point({false, u, 0.96f}) - lift;
    const Vec2 high = drum.point({true, u, 0.9f * std::sqrt(1.0f - u * u)}) - lift;
    low.y = std::min(std::max(low.y, sight::playArea(look).y + 10.0f), high.y);
    if (look.onControl(low, 8.0f) || look.onControl(high, 8.0f)) {
        ++smoothRow_;
        return;
    }
    hand_.stroke({low, high, low}, look.time, 0.0f, style_.smoothSpeed * look.frame.height / 960.0f);
    holding_ = true;
    holdSince_ = look.time;
}

// Watches the swinging layer cross the middle of the cake and taps in the rhythm of the swing.
void ScreenPlayer::drop(const Look& look) {
    if (droppedAt_ >= 0.0f) {
        // Still the drop's label well after the tap: it missed, or the next layer swings.
        if (look.time - droppedAt_ > 3.0f) {
            notePhase(look, "");
            notePhase(look, "drop");
        }
        return;
    }
    const sight::Shape seen = sight::cake(look, sight::findPreview(look.frame), 4, true);
    if (seen.count == 0) return;
    // The swinging layer is the topmost shape; the cake below it stands in the middle of the screen.
    int top = -1, bottom = -1;
    for (int r = seen.rows - 1; r >= 0; --r) {
        int n = 0;
        for (int c = 0; c < seen.columns; ++c) n += seen.at(c, r) ? 1 : 0;
        if (n > 2 && top < 0) top = r;
        if (top >= 0 && n <= 2) {
            bottom = r;
            break;
        }
    }
    if (top < 0 || bottom < 0) return;
    float sum = 0.0f;
    int count = 0;
    for (int r = bottom; r <= top; ++r)
        for (int c = 0; c < seen.columns; ++c)
            if (seen.at(c, r)) sum += seen.point(c, r).x, ++count;
    if (count == 0) return;
    const float offset = sum / count - look.frame.width * 0.5f;
    if (lastSwingAt_ >= 0.0f && (offset > 0.0f) != (lastSwingOffset_ > 0.0f)) {
        const float t = lastSwingAt_ + (look.time - lastSwingAt_) * (lastSwingOffset_ / (lastSwingOffset_ - offset));
        crossings_.push_back(t);
    }
    lastSwingOffset_ = offset;
    lastSwingAt_ = look.time;
    if (static_cast<int>(crossings_.size()) < style_.swingCrossings) return;
    const float half = (crossings_.back() - crossings_.front()) / static_cast<float>(crossings_.size() - 1);
    if (half <= 0.05f) return;
    float when = crossings_.back() + half;
    while (when < look.time + 0.3f) when += half;
    std::normal_distribution<float> off(0.0f, style_.tapSpread);
    Vec2 at(look.frame.width * 0.5f, seen.area.y + seen.area.height * 0.25f);
    if (look.onControl(at, 8.0f)) at.y += 60.0f;
    hand_.tapAt(at, when + off(random_));
    droppedAt_ = when;
}
