#pragma once
#include <map>
#include <vector>

namespace Tessarin {

struct ProbabilityCase {
    char16_t id = u'?';
    float baseProbability = 0.0f;
    float currentProbability = 0.0f;
    float occurances = 0.0f;  // picks of this id so far
};

// Picks single-character ids by weight, pushing each id's chance towards its base probability by
// how far its share of all picks so far has drifted from it.
class PseudoRandomArbitrator {
public:
    // One case per entry, in the map's order. The base probabilities should sum to 1.
    PseudoRandomArbitrator(const std::map<char16_t, float>& baseListing, float pseudoMultiplier);

    // The picked id, or '?' with an error line when the roll finds none.
    char16_t Arbitrate();

    std::vector<ProbabilityCase> data;
    float totalOccurances = 0.0f;
    float pseudoM = 0.0f;
};

}  // namespace Tessarin
