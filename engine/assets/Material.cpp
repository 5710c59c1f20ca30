/*
 * Looks up and sets a material's named colours and numbers, raising a version count on each set
 * call, even when the value is unchanged; writing to the public maps directly leaves the count
 * alone.
 */
#include "engine/assets/Material.h"

namespace engine {

Color Material::getColor(std::string_view property) const {
    auto it = colors.find(property);
    return it == colors.end() ? Color(1.0f) : it->second;
}

void Material::setColor(std::string_view property, const Color& c) {
    auto it = colors.find(property);
    // A key string is built only for a property not yet in the map.
    if (it == colors.end())
        colors.emplace(std::string(property), c);
    else
        it->second = c;
    ++version_;
}

bool Material::hasColor(std::string_view property) const { return colors.find(property) != colors.end(); }

float Material::getFloat(std::string_view property, float fallback) const {
    auto it = floats.find(property);
    return it == floats.end() ? fallback : it->second;
}

void Material::setFloat(std::string_view property, float v) {
    auto it = floats.find(property);
    if (it == floats.end())
        floats.emplace(std::string(property), v);
    else
        it->second = v;
    ++version_;
}

std::shared_ptr<Material> Material::clone() const {
    auto m = std::make_shared<Material>(*this);
    // The copy counts its own changes from 1 but shares the texture with its source.
    m->version_ = 1;
    return m;
}

}  // namespace engine
