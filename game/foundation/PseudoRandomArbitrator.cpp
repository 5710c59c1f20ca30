/*
 * Picks ids at random while steering their shares back towards the base probabilities. Each
 * Arbitrate call recomputes the chances from the pick counts, rolls once along their running sum
 * and records the winner for the next call.
 */
#include "game/foundation/PseudoRandomArbitrator.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/math/Math.h"

namespace Tessarin {

PseudoRandomArbitrator::PseudoRandomArbitrator(const std::map<char16_t, float>& baseListing, float pseudoMultiplier)
    : pseudoM(pseudoMultiplier) {
    for (const auto& [id, probability] : baseListing) data.push_back(ProbabilityCase{id, probability, 0.0f, 0.0f});
}

char16_t PseudoRandomArbitrator::Arbitrate() {
    if (totalOccurances == 0.0f) {
        // The first pick uses the base probabilities as they are.
        for (ProbabilityCase& c : data) c.currentProbability = c.baseProbability;
    } else {
        float sum = 0.0f;
        for (ProbabilityCase& c : data) {
            const float share = c.occurances / totalOccurances;
            // With two ids at 0.5, pseudoM 1 and one pick of the first, the shares are 1 and 0, so
            // the chances become 0 and 1.
            c.currentProbability = engine::clamp(pseudoM * (c.baseProbability - share) + c.baseProbability, 0.0f, 1.0f);
            sum += c.currentProbability;
        }
        if (sum > 0.0f)
            for (ProbabilityCase& c : data) c.currentProbability /= sum;
    }

    const float r = engine::Random::range(0.0f, 1.0f);
    float running = 0.0f;
    for (ProbabilityCase& c : data) {
        running += c.currentProbability;
        if (r <= running) {
            c.occurances += 1.0f;
            totalOccurances += 1.0f;
            return c.id;
        }
    }
    // Reached when data is empty or the roll exceeds the running sum, as it can if the chances add
    // up to less than 1.
    engine::Log::error("We are in trouble here!!");
    return u'?';
}

}  // namespace Tessarin
