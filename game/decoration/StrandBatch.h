#pragma once
#include <memory>
#include <vector>

class IcingBuilder;

// Once a layer's smoothing is over its strands no longer change: they are drawn from then on as one
// mesh per colour, put together here, instead of one draw call per strand. The strands keep their
// objects (and disabled renderers); only the drawing moves to the merged meshes.
namespace StrandBatch {
void merge(const std::vector<std::unique_ptr<IcingBuilder>>& strands);
}
