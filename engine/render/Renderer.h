#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>

#include "engine/assets/Texture.h"
#include "engine/render/GpuResources.h"

namespace engine {

class World;

// Draws a world with OpenGL 3.3 core (or GLES 3.0): every enabled camera in depth order into its
// viewport, opaque renderers first, then transparent ones (render queue 3000 and up, and sprites)
// back to front, lit by the first enabled directional light with a soft shadow map.
//
// Winding: front faces are clockwise on screen, the order Mesh::recalculateNormals takes as outward.
// A material float "_Cull" of 0 draws both sides; "_Glossiness" (0..1) sets the highlight size.
//
// One renderer lives per GL context, one at a time: meshes and textures keep their GPU copies in their
// gpuData, tagged with the context, and are sent again under a later one.
class Renderer {
public:
    // Needs a current GL context; one that is too old leaves the renderer not ready (logged).
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool ready() const;
    // Draws into the framebuffer bound now, which is width x height pixels.
    void render(const World& world, int width, int height);
    const RenderStats& stats() const;  // of the last render

    // The framebuffer as it is now (before the swap), opaque, row 0 at the bottom.
    std::shared_ptr<Texture> capture() const;
    bool screenshot(const std::filesystem::path& file) const;
    void finish() const;  // waits until the GPU is done (benchmarks)

    // The cheap stand-in for multisampling: when the target framebuffer has no samples of its own (a
    // driver that refused a multisampled window), the 3D passes are drawn off screen and copied into the
    // target through an edge-smoothing pass before the UI. Off by default.
    void setSmoothEdgesWithoutSamples(bool on);

    // Bytes a frame may send for meshes that can wait (Mesh::uploadMayWait), with what the frame sent
    // at once counted in; the least a frame sends for them however much else it sent.
    static constexpr std::size_t kUploadBudgetBytes = 64 * 1024;
    static constexpr std::size_t kLeastUploadSliceBytes = 1024;
    // Bytes of the budget kept for what the passes after this one send (the UI's last frame).
    void reserveUploads(std::size_t bytes);

    // Fitted to the casters (the cake), so 1024 texels keep its soft shadow sharp enough while a phone
    // spends a quarter of the fill and memory of 2048.
    static constexpr int kShadowMapSize = 1024;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
