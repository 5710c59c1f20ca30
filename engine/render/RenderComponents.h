#pragma once

namespace engine {

// Registers Camera, Light and MeshRenderer with the ComponentRegistry so templates can hold them.
void registerRenderComponents();

}  // namespace engine
