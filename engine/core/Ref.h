#pragma once
#include <memory>

#include "engine/core/Object.h"

namespace engine {

// A weak handle to a game object or component: reads as null once the target is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr_(target) {
        if (target) alive_ = static_cast<const Object*>(target)->aliveToken();
    }
    template <class U>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

    T* get() const { return (alive_ && *alive_) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    // True when it once pointed at something that is now gone.
    bool expired() const { return alive_ && !*alive_; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<const bool> alive_;
};

template <class T>
bool isAlive(const T* object) {
    return object && object->alive();
}

}  // namespace engine
