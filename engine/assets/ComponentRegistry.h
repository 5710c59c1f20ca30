#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

// Component type name -> factory, so that templates can make components by name. The name must be what
// the component's typeName() returns. Templates also build a throwaway instance of each component they
// load to check its fields, so constructors must not touch the world or other global state.
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    template <class T>
    static void add(std::string typeName) {
        add(std::move(typeName), [] { return std::make_unique<T>(); });
    }
    // A second registration of the same name replaces the first.
    static void add(std::string typeName, Factory factory);

    // Null when the name is unknown.
    static std::unique_ptr<Component> create(std::string_view typeName);
    static bool has(std::string_view typeName);
    static std::vector<std::string> names();  // sorted
};

}  // namespace engine
