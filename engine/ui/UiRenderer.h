#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ui/UiGeometry.h"

namespace engine {

class World;

// Draws the world's canvases over the 3D scene: every root canvas by sort order, each in hierarchy
// order, as triangles in one dynamic vertex buffer with one draw per run of a texture. Premultiplied
// alpha (textures are premultiplied at upload). GL objects are made at the first render in the current
// context (OpenGL 3.3 core or OpenGL ES 3.0). Building the geometry needs no GL.
class UiRenderer {
public:
    UiRenderer();
    ~UiRenderer();  // does not touch GL; call releaseGpu() first while the context is current
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Draws into the bound framebuffer, over what is there; width and height in pixels.
    void render(World& world, int width, int height);
    void releaseGpu();

    // The frame's triangles in screen pixels, in draw order.
    static void buildFrame(const World& world, const Vec2& screenSize, UiGeometry& out);

    int drawCalls() const { return drawCalls_; }    // of the last render
    int triangles() const { return triangles_; }
    std::size_t uploadedBytes() const { return uploadedBytes_; }  // geometry and texture pixels sent

private:
    struct Gpu;
    std::unique_ptr<Gpu> gpu_;
    UiGeometry geometry_;
    // What the buffers hold: a frame that draws the same triangles sends nothing.
    std::vector<UiVertex> sentVertices_;
    std::vector<std::uint32_t> sentIndices_;
    // Pictures of UI not shown yet (switched-off windows, empty bars) go up with the frame that finds
    // them, looking again whenever the number of graphics changes: as a rule the scene's first frames,
    // which send the shown UI whole too, so that a first showing in play sends none. Texts lay out then
    // as well, so that the glyph pages take their glyphs early.
    void warmUp(const World& world, const Vec2& screenSize);
    std::size_t graphicsSeen_ = ~std::size_t{0};
    UiGeometry warmGeometry_;
    int drawCalls_ = 0, triangles_ = 0;
    std::size_t uploadedBytes_ = 0;
};

}  // namespace engine
