#pragma once
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/math/Math.h"

// One cell of a deformable mesh's vertex grid: the cell's mesh-local position and its vertices.
struct VertexGroup {
    engine::Vec3 groupPostion{0.0f};
    std::vector<int> vertexIndices;  // ascending

    VertexGroup() = default;
    VertexGroup(int x, int y, int z, float size)
        : groupPostion(static_cast<float>(x) * size, static_cast<float>(y) * size, static_cast<float>(z) * size) {}

    void Add(int i) { building_.push_back(i); }
    void Consolidate() {
        vertexIndices = std::move(building_);
        building_ = {};
    }

    void reflect(engine::Reflector& r) {
        r.value("groupPostion", groupPostion);
        r.list("vertexIndices", vertexIndices);
    }

private:
    std::vector<int> building_;  // only while the grid is built
};
