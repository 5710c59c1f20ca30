#pragma once
#include <cstdint>
#include <memory>

namespace engine {

// Base of everything that lives in the world and can be destroyed: game objects and components.
// The alive token outlives the object so that weak handles can tell it is gone.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint64_t instanceId() const { return id_; }
    bool alive() const { return *alive_; }
    const std::shared_ptr<bool>& aliveToken() const { return alive_; }

protected:
    void markDead() { *alive_ = false; }

private:
    std::uint64_t id_;
    std::shared_ptr<bool> alive_;
};

}  // namespace engine
