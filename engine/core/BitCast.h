#pragma once
#include <cstring>
#include <type_traits>

namespace engine {

// The bits of a value read as another type of the same size. std::bit_cast does this, but the
// browser build's standard library does not have it yet.
template <class To, class From>
To bitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<From> && std::is_trivially_copyable_v<To>);
    To to;
    std::memcpy(&to, &from, sizeof(To));
    return to;
}

}  // namespace engine
