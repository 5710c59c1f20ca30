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
// A mesh that may wait (Mesh::uploadMayWait) travels in slices into a second copy, which takes over the
// drawing in the frame after its last slice, so callers can tell beforehand that it will show.
class GpuMesh {
public:
    ~GpuMesh();
    // Brings the buffers up to date with the mesh at once, sending only the channels whose version moved
    // (or whose length changed). Returns this mesh's cache, made on first use.
    static GpuMesh& sync(const Mesh& mesh, RenderStats& stats);
    // For a mesh that may wait: the copy to draw this frame, which is a copy that finished arriving in an
    // earlier frame, or else what was drawn before (nothing, for a new mesh). Under a new context the mesh
    // is sent at once, as everything else is then.
    static GpuMesh& drawnCopy(const Mesh& mesh, RenderStats& stats);
    // Sends up to `budget` more bytes of a waiting mesh's newest data and takes them off the budget.
    static void sendSlice(const Mesh& mesh, std::size_t& budget, RenderStats& stats);
    // Whether all of the mesh's present data is on the GPU and drawn from the next frame on. With no
    // live context nothing is drawn, so there is nothing to wait for.
    static bool arrived(const Mesh& mesh);

    unsigned vao() const { return drawn_.vao; }
    int indexCount() const { return static_cast<int>(drawn_.buffers[4].count); }
    bool hasNormals() const { return drawn_.present[1]; }
    bool hasColors() const { return drawn_.present[2]; }
    bool hasUVs() const { return drawn_.present[3]; }
    // Every index names an uploaded vertex: drawing cannot read past a buffer.
    bool drawable() const;
    const Bounds& localBounds() const { return drawn_.bounds; }

private:
    // One full set of buffers: the mesh as of the versions it holds.
    struct Copy {
        unsigned vao = 0;
        GpuBuffer buffers[5];  // positions, normals, colours, uvs, indices
        unsigned versions[5] = {0, 0, 0, 0, 0};
        bool present[4] = {false, false, false, false};
        std::uint32_t maxIndex = 0;
        Bounds bounds;
        bool holds(const Mesh& mesh) const;
    };
    // A copy on its way, with the bytes of each channel sent so far.
    struct Incoming {
        Copy copy;
        std::size_t sent[5] = {0, 0, 0, 0, 0};
        bool complete = false;
    };

    static GpuMesh& cacheOf(const Mesh& mesh);
    void upload(int channel, const void* data, std::size_t bytes, std::size_t count, RenderStats& stats);
    // Sends a channel of the drawn copy: only its changed blocks and what it grew by, when the mesh knows
    // them for the version this copy holds, else all of it.
    void send(const Mesh& mesh, int channel, RenderStats& stats);
    void beginIncoming(const Mesh& mesh);
    void release(Copy& copy) const;
    void dropIncoming();

    std::weak_ptr<const int> context_;
    Copy drawn_;
    std::unique_ptr<Incoming> incoming_;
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
