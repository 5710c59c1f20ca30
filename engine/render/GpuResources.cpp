#include "engine/render/GpuResources.h"

#include <algorithm>

#include <epoxy/gl.h>

namespace engine {
namespace {

std::shared_ptr<const int>& liveToken() {
    static std::shared_ptr<const int> token;
    return token;
}

}  // namespace

void GpuContext::begin() { liveToken() = std::make_shared<const int>(0); }
void GpuContext::end() { liveToken().reset(); }
std::weak_ptr<const int> GpuContext::token() { return liveToken(); }

bool GpuContext::alive(const std::weak_ptr<const int>& token) {
    const auto live = liveToken();
    return live && !token.owner_before(live) && !live.owner_before(token);
}

// ---------------------------------------------------------------------------------------------------

GpuMesh::~GpuMesh() {
    if (!GpuContext::alive(context_)) return;
    for (GpuBuffer& b : buffers_)
        if (b.id) glDeleteBuffers(1, &b.id);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

GpuMesh& GpuMesh::sync(const Mesh& mesh, RenderStats& stats) {
    auto gpu = std::static_pointer_cast<GpuMesh>(mesh.gpuData);
    if (!gpu || !GpuContext::alive(gpu->context_)) {
        if (gpu) gpu->context_.reset();  // names of a dead context: forget them
        gpu = std::make_shared<GpuMesh>();
        gpu->context_ = GpuContext::token();
        glGenVertexArrays(1, &gpu->vao_);
        mesh.gpuData = gpu;
    }
    GpuMesh& g = *gpu;
    glBindVertexArray(g.vao_);

    const std::size_t n = mesh.vertices.size();
    struct Channel {
        MeshChannel flag;
        const void* data;
        std::size_t count, elementBytes;
        int components;
    };
    const Channel channels[4] = {
        {MeshPositions, mesh.vertices.data(), mesh.vertices.size(), sizeof(Vec3), 3},
        {MeshNormals, mesh.normals.data(), mesh.normals.size(), sizeof(Vec3), 3},
        {MeshColors, mesh.colors.data(), mesh.colors.size(), sizeof(Color), 4},
        {MeshUVs, mesh.uv.data(), mesh.uv.size(), sizeof(Vec2), 2},
    };
    for (int i = 0; i < 4; ++i) {
        const Channel& c = channels[i];
        const bool usable = c.count == n && n > 0;
        const unsigned version = mesh.version(c.flag);
        // A length change re-sends the channel even when nobody marked it.
        if (usable && (version != g.versions_[i] || c.count != g.buffers_[i].count)) {
            g.upload(i, c.data, c.count * c.elementBytes, c.count, stats);
            glVertexAttribPointer(i, c.components, GL_FLOAT, GL_FALSE, 0, nullptr);
            if (i == 0) {
                Bounds b{mesh.vertices[0], mesh.vertices[0]};
                for (const Vec3& v : mesh.vertices) {
                    b.min = glm::min(b.min, v);
                    b.max = glm::max(b.max, v);
                }
                g.bounds_ = b;
            }
        }
        g.versions_[i] = version;
        if (!usable) g.buffers_[i].count = 0;  // refilled later, it must travel again
        if (usable != g.present_[i]) {
            if (usable)
                glEnableVertexAttribArray(i);
            else
                glDisableVertexAttribArray(i);
            g.present_[i] = usable;
        }
    }
    const unsigned indexVersion = mesh.version(MeshIndices);
    const std::size_t indexCount = mesh.indices.size() - mesh.indices.size() % 3;
    if (indexVersion != g.versions_[4] || indexCount != g.buffers_[4].count) {
        g.upload(4, mesh.indices.data(), indexCount * sizeof(std::uint32_t), indexCount, stats);
        g.maxIndex_ = 0;
        for (std::size_t i = 0; i < indexCount; ++i) g.maxIndex_ = std::max(g.maxIndex_, mesh.indices[i]);
        g.versions_[4] = indexVersion;
    }
    glBindVertexArray(0);
    return g;
}

void GpuMesh::upload(int channel, const void* data, std::size_t bytes, std::size_t count, RenderStats& stats) {
    GpuBuffer& b = buffers_[channel];
    const GLenum target = channel == 4 ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    if (!b.id) glGenBuffers(1, &b.id);
    glBindBuffer(target, b.id);
    if (bytes > b.capacity) {
        // Grow with headroom so a strand that keeps lengthening does not reallocate every frame.
        b.capacity = std::max(bytes, b.capacity + b.capacity / 2);
        glBufferData(target, static_cast<GLsizeiptr>(b.capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    b.bytes = bytes;
    b.count = count;
    ++stats.bufferUploads;
    stats.uploadedBytes += bytes;
}

bool GpuMesh::drawable() const {
    const std::size_t vertices = buffers_[0].count;
    if (!present_[0] || indexCount() == 0) return false;
    return maxIndex_ < vertices;
}

// ---------------------------------------------------------------------------------------------------

GpuTexture::~GpuTexture() {
    if (id_ && GpuContext::alive(context_)) glDeleteTextures(1, &id_);
}

unsigned GpuTexture::sync(const Texture& texture, RenderStats& stats) {
    if (texture.width() <= 0 || texture.height() <= 0 ||
        texture.pixels().size() != static_cast<std::size_t>(texture.width()) * texture.height())
        return 0;
    auto gpu = std::static_pointer_cast<GpuTexture>(texture.gpuData);
    const bool fresh = !gpu || !GpuContext::alive(gpu->context_);
    if (fresh) {
        if (gpu) gpu->context_.reset();  // names of a dead context: forget them
        gpu = std::make_shared<GpuTexture>();
        gpu->context_ = GpuContext::token();
        glGenTextures(1, &gpu->id_);
        texture.gpuData = gpu;
    }
    GpuTexture& g = *gpu;
    glBindTexture(GL_TEXTURE_2D, g.id_);
    if (g.version_ != texture.version() || g.width_ != texture.width() || g.height_ != texture.height()) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (g.width_ == texture.width() && g.height_ == texture.height())
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width(), texture.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                            texture.pixels().data());
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         texture.pixels().data());
        g.width_ = texture.width();
        g.height_ = texture.height();
        g.version_ = texture.version();
        ++stats.textureUploads;
        stats.uploadedBytes += texture.pixels().size() * sizeof(Rgba8);
    }
    // No mipmaps: painted textures change often, and the default filter would leave them incomplete.
    if (fresh || g.linear_ != texture.linearFilter) {
        const GLint filter = texture.linearFilter ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        g.linear_ = texture.linearFilter;
    }
    if (fresh || g.repeat_ != texture.repeat) {
        const GLint wrap = texture.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        g.repeat_ = texture.repeat;
    }
    return g.id_;
}

unsigned GpuTexture::name(const Texture& texture) {
    RenderStats ignored;
    return sync(texture, ignored);
}

}  // namespace engine
