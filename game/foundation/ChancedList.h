#pragma once
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"

namespace Tessarin {

// Index of a weighted random pick: r uniform in [0, sum], the first index whose running total
// reaches r. An r of exactly 0 takes the first index even at weight 0. -1 when nothing is reached.
inline int rollWeightedIndex(const std::vector<float>& weights) {
    float sum = 0.0f;
    for (float w : weights) sum += w;
    const float r = engine::Random::range(0.0f, sum);
    float running = 0.0f;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        running += weights[i];
        if (r <= running) return static_cast<int>(i);
    }
    return -1;
}

// A plain weighted random choice. Items are found by ==, first match.
template <typename T>
class ChancedList {
public:
    std::vector<T> items;
    std::vector<float> chances;
    int count = 0;
    T dummy{};  // what a roll of an empty list gives

    void Clear() {
        count = 0;
        items.clear();
        chances.clear();
    }

    void Add(T item, float chance) {
        ++count;
        items.push_back(std::move(item));
        chances.push_back(chance);
    }

    void ResetChanceFor(const T& item, float chance) {
        const int i = indexOf(item);
        if (i < 0) {
            engine::Log::error("Item not found");
            return;
        }
        chances[i] = chance;
    }

    // 0 with an error line for an item that is not in the list.
    float GetChanceFor(const T& item) const {
        const int i = indexOf(item);
        if (i < 0) {
            engine::Log::error("Item not found");
            return 0.0f;
        }
        return chances[i];
    }

    T Roll() const {
        const int i = rollWeightedIndex(chances);
        if (i < 0) {
            engine::Log::error("Fallen Through!!");
            return dummy;
        }
        return items[i];
    }

private:
    int indexOf(const T& item) const {
        const auto found = std::find(items.begin(), items.end(), item);
        return found == items.end() ? -1 : static_cast<int>(found - items.begin());
    }
};

}  // namespace Tessarin
