#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "game/foundation/PseudoChancedList.h"

namespace Tessarin {

template <typename Element>
struct ElementChance {
    Element element{};
    float chance = 1.0f;
};

// Settings that list elements (object templates) with weights and pick among them through a
// PseudoChancedList. A default Element is "none".
template <typename Element>
class ChanceKeeper {
public:
    int pseudoSize = 10;
    float pseudoStrength = 10.0f;
    std::vector<ElementChance<Element>> options;
    std::optional<PseudoChancedList<Element>> clist;  // made by Init

    void Init() {
        PseudoChancedList<Element> list;
        list.Refresh(pseudoSize, pseudoStrength);
        for (const ElementChance<Element>& option : options) list.Add(option.element, option.chance);
        list.Normalize();
        clist = std::move(list);
    }

    Element Roll() {
        if (!clist) {
            engine::Log::error("Chance Manager not initialized...");
            return Element{};
        }
        return clist->Roll();
    }
};

}  // namespace Tessarin
