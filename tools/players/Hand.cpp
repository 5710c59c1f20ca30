#include "tools/players/Hand.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Input.h"

using engine::Vec2;

namespace {

// The minimum-jerk profile: how far along a movement a person's finger is at fraction t of its time.
float minimumJerk(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * t * (10.0f + t * (-15.0f + t * 6.0f));
}

}  // namespace

Hand::Hand(const Traits& traits, unsigned seed) : traits_(traits), random_(seed) {
    std::uniform_real_distribution<float> angle(0.0f, 6.2832f);
    for (float& p : phase_) p = angle(random_);
}

void Hand::addPlan(std::vector<Vec2> points, float seenAt, float hold, bool react, float speed) {
    Plan plan;
    plan.seenAt = seenAt;
    plan.hold = hold;
    std::uniform_real_distribution<float> reaction(traits_.reactionMin, traits_.reactionMax);
    plan.delay = react ? reaction(random_) : 0.0f;
    // Past each turn and back: the finger runs on a little before it changes direction.
    std::vector<Vec2> path{points.front()};
    for (size_t i = 1; i < points.size(); ++i) {
        const Vec2 d = points[i] - points[i - 1];
        const bool turns = i + 1 < points.size();
        if (turns && traits_.overshoot > 0.0f && glm::length(d) > 4.0f) path.push_back(points[i] + d * traits_.overshoot);
        path.push_back(points[i]);
    }
    for (size_t i = 1; i < path.size(); ++i) {
        const float length = glm::length(path[i] - path[i - 1]);
        // Short moves take a little time of their own: a finger needs about a tenth of a second to aim.
        plan.segments.push_back({path[i - 1], path[i], 0.08f + length / (speed > 0.0f ? speed : traits_.speed)});
    }
    if (plan.segments.empty()) plan.segments.push_back({points.front(), points.front(), 0.0f});
    plans_.push_back(std::move(plan));
}

void Hand::stroke(const std::vector<Vec2>& points, float seenAt, float holdAtEnd, float speed) {
    if (!points.empty()) addPlan(points, seenAt, holdAtEnd, true, speed);
}

void Hand::press(const Vec2& at, float seconds, float seenAt) { addPlan({at}, seenAt, seconds); }

void Hand::pressAt(const Vec2& at, float when, float seconds) { addPlan({at}, when, seconds, false); }

void Hand::slide(const Vec2& at, float seenAt) {
    if (plans_.empty() || plans_.front().start < 0.0f || !down_) return;
    Plan& plan = plans_.front();
    float left = plan.hold;
    for (const Segment& s : plan.segments) left += s.duration;
    std::uniform_real_distribution<float> reaction(traits_.reactionMin, traits_.reactionMax);
    plan.segments = {{at_, at_, 0.0f}, {at_, at, 0.1f + glm::length(at - at_) / traits_.speed}};
    plan.hold = std::max(0.0f, left - (seenAt - plan.start));
    plan.seenAt = seenAt;
    plan.delay = reaction(random_);
    plan.start = -1.0f;
}

void Hand::cancel() {
    if (plans_.empty()) return;
    const bool begun = plans_.front().start >= 0.0f;
    Plan current = plans_.front();
    plans_.clear();
    if (begun) {
        current.segments.clear();
        current.segments.push_back({at_, at_, 0.0f});
        current.hold = 0.0f;
        plans_.push_back(std::move(current));
    }
}

Vec2 Hand::tremor(float now) const {
    // Two slow and two quick waves per axis: a drift and the shake of a held finger.
    const float a = traits_.tremorPixels;
    return a * Vec2(0.6f * std::sin(now * 7.1f + phase_[0]) + 0.4f * std::sin(now * 23.0f + phase_[1]),
                    0.6f * std::sin(now * 6.3f + phase_[2]) + 0.4f * std::sin(now * 19.0f + phase_[3]));
}

void Hand::step(float now) {
    const bool wentUp = upThisFrame_;
    upThisFrame_ = false;
    if (plans_.empty()) return;
    Plan& plan = plans_.front();
    if (plan.start < 0.0f) {
        // Never down in the frame the finger went up: the UI would take both as one press.
        if (now < plan.seenAt + plan.delay || (wentUp && !down_)) return;
        plan.start = now;
    }
    float t = now - plan.start;
    for (const Segment& s : plan.segments) {
        if (t <= s.duration) {
            at_ = s.from + (s.to - s.from) * minimumJerk(s.duration > 0.0f ? t / s.duration : 1.0f) + tremor(now);
            if (!down_) {
                engine::Input::feedPointerButton(at_, true);
                down_ = true;
            } else {
                engine::Input::feedPointerMove(at_);
            }
            return;
        }
        t -= s.duration;
    }
    if (t <= plan.hold && down_) {
        at_ = plan.segments.back().to + tremor(now);
        engine::Input::feedPointerMove(at_);
        return;
    }
    if (!down_) {
        // A tap of zero time still needs one frame down.
        at_ = plan.segments.back().to;
        engine::Input::feedPointerButton(at_, true);
        down_ = true;
        return;
    }
    engine::Input::feedPointerButton(at_, false);
    down_ = false;
    upThisFrame_ = true;
    plans_.pop_front();
}
