/*
 * Maps component type names to factories in one map shared by the whole process; nothing here
 * locks it, so registration must not overlap with lookups on other threads.
 */
#include "engine/assets/ComponentRegistry.h"

#include <map>

namespace engine {
namespace {
std::map<std::string, ComponentRegistry::Factory, std::less<>>& factories() {
    // Built on first call, so registration from other static initialisers finds it ready.
    static std::map<std::string, ComponentRegistry::Factory, std::less<>> map;
    return map;
}
}  // namespace

void ComponentRegistry::add(std::string typeName, Factory factory) { factories()[std::move(typeName)] = std::move(factory); }

std::unique_ptr<Component> ComponentRegistry::create(std::string_view typeName) {
    auto it = factories().find(typeName);
    return it == factories().end() ? nullptr : it->second();
}

bool ComponentRegistry::has(std::string_view typeName) { return factories().find(typeName) != factories().end(); }

std::vector<std::string> ComponentRegistry::names() {
    std::vector<std::string> out;
    for (const auto& [name, factory] : factories()) out.push_back(name);
    return out;
}

}  // namespace engine
