#pragma once
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/math/Math.h"
#include "game/foundation/ChancedList.h"

namespace Tessarin {

// A weighted random choice that remembers its recent picks and shifts the weights after each one,
// so that the picks follow the base weights more closely than chance would. A negative
// tightnessFactor turns that off and instead favours repeating the last pick.
template <typename T>
class PseudoChancedList {
public:
    int pseudoSize = 20;           // length of the pick history
    std::vector<int> pseudoList;   // indices of the latest picks, oldest first
    float tightnessFactor = 1.0f;
    std::vector<T> items;
    std::vector<float> chances;          // current, shifted weights
    std::vector<float> chancesOriginal;  // base weights
    int count = 0;
    T dummy{};  // what a roll that finds nothing gives

    // Grows with the history: tightnessFactor x history length / pseudoSize.
    float pseudoStrength() const {
        if (tightnessFactor < 0.0f) return 0.0f;
        const int size = std::max(pseudoSize, 1);
        return tightnessFactor * (1.0f - static_cast<float>(size - static_cast<int>(pseudoList.size())) / size);
    }

    float clusterStrength() const { return tightnessFactor > 0.0f ? 0.0f : -tightnessFactor; }

    // Empties the list; a history shorter than one pick has no meaning, so size is at least 1.
    void Refresh(int size, float strength) {
        count = 0;
        items.clear();
        chances.clear();
        chancesOriginal.clear();
        pseudoList.clear();
        pseudoSize = std::max(size, 1);
        tightnessFactor = strength;
    }

    void Add(T item, float chance) {
        ++count;
        items.push_back(std::move(item));
        chances.push_back(chance);
        chancesOriginal.push_back(chance);
    }

    // Scales the weights to sum to 1. All-zero weights are left alone rather than made NaN.
    void Normalize() {
        float total = 0.0f;
        for (float c : chancesOriginal) total += c;
        if (total == 0.0f) return;
        for (float& c : chances) c /= total;
        for (float& c : chancesOriginal) c /= total;
    }

    T Roll() {
        const int i = rollWeightedIndex(chances);
        if (i < 0) {
            engine::Log::error("Fallen Through!!");
            return dummy;
        }
        ModifyChancesOnRoll(i);
        return items[i];
    }

private:
    void ModifyChancesOnRoll(int picked) {
        while (!pseudoList.empty() && static_cast<int>(pseudoList.size()) >= pseudoSize)
            pseudoList.erase(pseudoList.begin());
        pseudoList.push_back(picked);

        const float strength = pseudoStrength();
        const float history = static_cast<float>(pseudoList.size());
        for (std::size_t j = 0; j < chances.size(); ++j) {
            const float seen = static_cast<float>(std::count(pseudoList.begin(), pseudoList.end(), static_cast<int>(j)));
            const float base = chancesOriginal[j];
            chances[j] = engine::clamp01(base + strength * (base - seen / history));
        }
        chances[picked] += clusterStrength();
    }
};

}  // namespace Tessarin
