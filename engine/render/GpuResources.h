#pragma once
#include <cstddef>
#include <memory>

#include "engine/assets/Mesh.h"
#include "engine/assets/Texture.h"

namespace engine {

// What the renderer counts per frame; tests read it to see that only changed data travels.
struct RenderStats {
    int cameras = 0;
    int drawCalls = 0;
    int shadowPasses = 0;
    int bufferUploads = 0;   // one per mesh channel sent
    int textureUploads = 0;
    std::size_t uploadedBytes = 0;
};

// The live GL context. Cached GPU objects remember the token they were made under: a stale token means
// the context is gone, so their names are dropped without GL calls and made again.
class GpuContext {
public:
    static void begin();  // a context is current and stays so until end()
    static void end();
    static std::weak_ptr<const int> token();
    static bool alive(const std::weak_ptr<const int>& token);
};

// A buffer that keeps its capacity, so a mesh edited every frame is refilled in place.
struct GpuBuffer {
    unsigned id = 0;
    std::size_t capacity = 0;
    std::size_t bytes = 0;
    std::size_t count = 0;  // elements uploaded
};

// The GL side of one Mesh, stored in Mesh::gpuData: one buffer per channel and a vertex array.
class GpuMesh {
public:
    ~GpuMesh();
    // Brings the buffers up to date with the mesh, sending only the channels whose version moved
    // (or whose length changed). Returns this mesh's cache, made on first use.
    static GpuMesh& sync(const Mesh& mesh, RenderStats& stats);

    unsigned vao() const { return vao_; }
    int indexCount() const { return static_cast<int>(buffers_[4].count); }
    bool hasNormals() const { return present_[1]; }
    bool hasColors() const { return present_[2]; }
    bool hasUVs() const { return present_[3]; }
    // Every index names an uploaded vertex: drawing cannot read past a buffer.
    bool drawable() const;
    const Bounds& localBounds() const { return bounds_; }

private:
    void upload(int channel, const void* data, std::size_t bytes, std::size_t count, RenderStats& stats);

    std::weak_ptr<const int> context_;
    unsigned vao_ = 0;
    GpuBuffer buffers_[5];  // positions, normals, colours, uvs, indices
    unsigned versions_[5] = {0, 0, 0, 0, 0};
    bool present_[4] = {false, false, false, false};
    std::uint32_t maxIndex_ = 0;
    Bounds bounds_;
};

// The GL side of one Texture, stored in Texture::gpuData.
class GpuTexture {
public:
    ~GpuTexture();
    // Uploads the pixels when the texture's version moved; returns the GL texture name.
    static unsigned sync(const Texture& texture, RenderStats& stats);
    // The same for drawing code outside the renderer (the UI pass), sharing one cache per texture.
    static unsigned name(const Texture& texture);

private:
    std::weak_ptr<const int> context_;
    unsigned id_ = 0;
    int width_ = 0, height_ = 0;
    unsigned version_ = 0;
    bool linear_ = true, repeat_ = false;
};

}  // namespace engine
