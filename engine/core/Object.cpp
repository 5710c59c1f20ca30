/*
 * Numbers objects from 1 upward and clears their alive token on destruction.
 */
#include "engine/core/Object.h"

namespace engine {
namespace {
std::uint64_t nextId = 1;
}

Object::Object() : id_(nextId++), alive_(std::make_shared<bool>(true)) {}

Object::~Object() { *alive_ = false; }

}  // namespace engine
