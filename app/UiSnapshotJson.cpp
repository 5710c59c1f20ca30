/*
 * Builds one JSON document from a screen's name, its size and its UI elements, kept in the order
 * given.
 */
#include "app/UiSnapshotJson.h"

#include <nlohmann/json.hpp>

using engine::UiElement;

std::string uiSnapshotJson(const std::string& screen, engine::Vec2 screenSize, const std::vector<UiElement>& elements) {
    nlohmann::json list = nlohmann::json::array();
    for (const UiElement& e : elements) {
        nlohmann::json j{{"name", e.name},     {"path", e.path},         {"x", e.rect.x},
                         {"y", e.rect.y},      {"width", e.rect.width},  {"height", e.rect.height},
                         {"tappable", e.tappable}, {"parent", e.parent}};
        // Text and banner are written only when set, so readers must treat a missing key as empty
        // or false.
        if (!e.text.empty()) j["text"] = e.text;
        if (e.banner) j["banner"] = true;
        list.push_back(std::move(j));
    }
    const nlohmann::json doc{{"screen", screen}, {"width", screenSize.x}, {"height", screenSize.y}, {"elements", list}};
    return doc.dump(1);
}
