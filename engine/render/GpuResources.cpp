/*
 * Keeps GPU copies of meshes and textures, each cached in its owner's gpuData, and sends only what
 * differs by version or size. A mesh travels one of two ways: sync() brings the drawn copy up to
 * date at once, while sendSlice() fills a second copy within a byte budget and drawnCopy() swaps
 * it in when complete, so a half-sent mesh is never drawn. Every cached object remembers the token
 * of the GL context it was made in; once that context is gone its names are forgotten rather than
 * deleted. Uploads are counted in the RenderStats passed along.
 */
#include "engine/render/GpuResources.h"

#include <algorithm>

#include <epoxy/gl.h>

namespace engine {
namespace {

// The one strong reference to the current context's token; null while there is no context.
std::shared_ptr<const int>& liveToken() {
    static std::shared_ptr<const int> token;
    return token;
}

}  // namespace

// Each context gets a new token, so objects made under an earlier one stop counting as alive even
// though a context exists again.
void GpuContext::begin() { liveToken() = std::make_shared<const int>(0); }
void GpuContext::end() { liveToken().reset(); }
std::weak_ptr<const int> GpuContext::token() { return liveToken(); }

bool GpuContext::alive(const std::weak_ptr<const int>& token) {
    const auto live = liveToken();
    // Compares ownership, not addresses: equal only when both share one control block. A weak
    // reference keeps its control block allocated, so a later token cannot be mistaken for an old
    // one. An empty token never matches a live one.
    return live && !token.owner_before(live) && !live.owner_before(token);
}

// ---------------------------------------------------------------------------------------------------

namespace {

// Indexed by channel number. Channels 0 to 3 double as vertex attribute locations, and 4 is the
// index buffer; the loops and switches below rely on this order.
constexpr MeshChannel kChannelFlags[5] = {MeshPositions, MeshNormals, MeshColors, MeshUVs, MeshIndices};

// What one channel of a mesh holds; a vertex channel that is not one per vertex is left out.
struct ChannelData {
    const void* data;
    std::size_t count, elementBytes;
    int components;
    bool usable;
    std::size_t bytes() const { return usable ? count * elementBytes : 0; }
};

// Normals, colours and UVs are usable only when there is one per vertex. Indices are always
// usable, even when empty, and are cut to whole triangles: 7 indices count as 6.
ChannelData channelOf(const Mesh& mesh, int channel) {
    const std::size_t n = mesh.vertices.size();
    switch (channel) {
        case 0: return {mesh.vertices.data(), mesh.vertices.size(), sizeof(Vec3), 3, n > 0};
        case 1: return {mesh.normals.data(), mesh.normals.size(), sizeof(Vec3), 3, n > 0 && mesh.normals.size() == n};
        case 2: return {mesh.colors.data(), mesh.colors.size(), sizeof(Color), 4, n > 0 && mesh.colors.size() == n};
        case 3: return {mesh.uv.data(), mesh.uv.size(), sizeof(Vec2), 2, n > 0 && mesh.uv.size() == n};
        default: return {mesh.indices.data(), mesh.indices.size() - mesh.indices.size() % 3, sizeof(std::uint32_t), 1, true};
    }
}

// The element array binding is part of the bound vertex array, so the mesh's own must be bound
// before channel 4 is touched.
GLenum targetOf(int channel) { return channel == 4 ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER; }

// Binds the channel's buffer with room for `bytes`, growing it to `capacity` when short.
void reserve(int channel, GpuBuffer& b, std::size_t bytes, std::size_t capacity) {
    if (!b.id) glGenBuffers(1, &b.id);
    glBindBuffer(targetOf(channel), b.id);
    if (bytes > b.capacity) {
        b.capacity = std::max(bytes, capacity);
        // New storage discards the old contents, so callers have to send the whole channel
        // afterwards.
        glBufferData(targetOf(channel), static_cast<GLsizeiptr>(b.capacity), nullptr, GL_DYNAMIC_DRAW);
    }
}

// Binds the channel's buffer with room for `bytes`; one too small moves into a larger one that keeps its
// first `kept` bytes, copied on the GPU, so that a growing mesh sends only what is new.
void growKeeping(int channel, GpuBuffer& b, std::size_t bytes, std::size_t kept) {
    glBindBuffer(targetOf(channel), b.id);
    if (bytes <= b.capacity) return;
    // At least half as much again: a buffer of 1000 bytes asked for 1001 becomes 1500, which
    // spaces out the reallocations of a growing mesh.
    const std::size_t capacity = std::max(bytes, b.capacity + b.capacity / 2);
    unsigned id = 0;
    glGenBuffers(1, &id);
    glBindBuffer(targetOf(channel), id);
    glBufferData(targetOf(channel), static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    if (kept > 0) {
        // The old buffer is the copy source on its own binding point, leaving the new one bound to
        // the channel's target for the writes that follow.
        glBindBuffer(GL_COPY_READ_BUFFER, b.id);
        glCopyBufferSubData(GL_COPY_READ_BUFFER, targetOf(channel), 0, 0, static_cast<GLsizeiptr>(kept));
    }
    glDeleteBuffers(1, &b.id);
    b.id = id;
    b.capacity = capacity;
}

// Sends the runs of changed blocks that lie within the first `kept` bytes; returns the bytes sent.
std::size_t sendChangedBlocks(int channel, const std::vector<std::uint64_t>& blocks, const ChannelData& c,
                              std::size_t kept) {
    // Bit k % 64 of word k / 64 stands for kChangeBlock consecutive elements. Neighbouring set
    // bits are joined into one transfer: bits 2, 3 and 4 send bytes from 2 * blockBytes up to 5 *
    // blockBytes.
    const std::size_t blockBytes = Mesh::kChangeBlock * c.elementBytes;
    const std::size_t blockCount = blocks.size() * 64;
    const auto isSet = [&blocks](std::size_t k) { return (blocks[k / 64] >> (k % 64)) & 1u; };
    std::size_t sent = 0;
    for (std::size_t k = 0; k < blockCount && k * blockBytes < kept;) {
        // The shift drops the bits already passed, so zero means the rest of the word is clean.
        // From k = 70 the search resumes at 128.
        if (blocks[k / 64] >> (k % 64) == 0) {  // nothing more in this word
            k = (k / 64 + 1) * 64;
            continue;
        }
        if (!isSet(k)) {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end < blockCount && isSet(end)) ++end;
        // The last block can reach beyond the kept bytes; what lies there is sent by the caller as
        // new data.
        const std::size_t from = k * blockBytes, to = std::min(end * blockBytes, kept);
        glBufferSubData(targetOf(channel), static_cast<GLintptr>(from), static_cast<GLsizeiptr>(to - from),
                        static_cast<const char*>(c.data) + from);
        sent += to - from;
        k = end;
    }
    return sent;
}

Bounds boundsOf(const std::vector<Vec3>& vertices) {
    if (vertices.empty()) return Bounds{};
    Bounds b{vertices[0], vertices[0]};
    for (const Vec3& v : vertices) {
        b.min = glm::min(b.min, v);
        b.max = glm::max(b.max, v);
    }
    return b;
}

// 0 for an empty list, so drawable() has to check the index count as well.
std::uint32_t maxIndexOf(const std::uint32_t* indices, std::size_t count) {
    std::uint32_t m = 0;
    for (std::size_t i = 0; i < count; ++i) m = std::max(m, indices[i]);
    return m;
}

// Acts on the bound vertex array, whose enabled state `present` mirrors; the two must belong to
// the same copy.
void setPresent(bool& present, int channel, bool usable) {
    if (usable == present) return;
    if (usable)
        glEnableVertexAttribArray(channel);
    else
        glDisableVertexAttribArray(channel);
    present = usable;
}

}  // namespace

GpuMesh::~GpuMesh() {
    release(drawn_);
    if (incoming_) release(incoming_->copy);
}

void GpuMesh::release(Copy& copy) const {
    // In a later context the same numbers may name other objects, so names from a dead one are
    // dropped without a GL call. The copy is emptied either way.
    if (GpuContext::alive(context_)) {
        for (GpuBuffer& b : copy.buffers)
            if (b.id) glDeleteBuffers(1, &b.id);
        if (copy.vao) glDeleteVertexArrays(1, &copy.vao);
    }
    copy = Copy{};
}

void GpuMesh::dropIncoming() {
    if (!incoming_) return;
    release(incoming_->copy);
    incoming_.reset();
}

// True when the copy matches the mesh channel for channel: same set of usable channels, same
// versions, same lengths. The length test catches a resize that nobody marked.
bool GpuMesh::Copy::holds(const Mesh& mesh) const {
    for (int i = 0; i < 5; ++i) {
        const ChannelData c = channelOf(mesh, i);
        const bool on = i == 4 || present[i];
        if (c.usable != on) return false;
        if (c.usable && (versions[i] != mesh.version(kChannelFlags[i]) || buffers[i].count != c.count)) return false;
    }
    return true;
}

// Returns the mesh's cache, making an empty one with a vertex array on first use or when the
// context has changed. Needs a live context.
GpuMesh& GpuMesh::cacheOf(const Mesh& mesh) {
    auto gpu = std::static_pointer_cast<GpuMesh>(mesh.gpuData);
    if (!gpu || !GpuContext::alive(gpu->context_)) {
        if (gpu) gpu->context_.reset();  // names of a dead context: forget them
        gpu = std::make_shared<GpuMesh>();
        gpu->context_ = GpuContext::token();
        glGenVertexArrays(1, &gpu->drawn_.vao);
        mesh.gpuData = gpu;
    }
    return *gpu;
}

GpuMesh& GpuMesh::sync(const Mesh& mesh, RenderStats& stats) {
    GpuMesh& g = cacheOf(mesh);
    // The drawn copy is about to become current, so a slower one on its way is no longer needed.
    g.dropIncoming();
    Copy& d = g.drawn_;
    glBindVertexArray(d.vao);
    for (int i = 0; i < 4; ++i) {
        const ChannelData c = channelOf(mesh, i);
        const unsigned version = mesh.version(kChannelFlags[i]);
        // A length change re-sends the channel even when nobody marked it.
        if (c.usable && (version != d.versions[i] || c.count != d.buffers[i].count)) {
            g.send(mesh, i, stats);
            // The vertex array records which buffer is bound at this call. Sending may have
            // replaced the buffer with a larger one, so the pointer is set again after each send.
            glVertexAttribPointer(i, c.components, GL_FLOAT, GL_FALSE, 0, nullptr);
            if (i == 0) d.bounds = boundsOf(mesh.vertices);
        }
        // Stored only after send(), which compares the mesh's version with the old one to find the
        // changed blocks.
        d.versions[i] = version;
        mesh.changesTaken(i);
        if (!c.usable) d.buffers[i].count = 0;  // refilled later, it must travel again
        setPresent(d.present[i], i, c.usable);
    }
    const ChannelData c = channelOf(mesh, 4);
    const unsigned indexVersion = mesh.version(MeshIndices);
    if (indexVersion != d.versions[4] || c.count != d.buffers[4].count) {
        g.send(mesh, 4, stats);
        // Scanned only when the indices travel; drawable() relies on the stored value.
        d.maxIndex = maxIndexOf(mesh.indices.data(), c.count);
        d.versions[4] = indexVersion;
    }
    mesh.changesTaken(4);
    glBindVertexArray(0);
    return g;
}

// Replaces the whole channel. An empty channel still gets a buffer and a counted upload, but no
// bytes.
void GpuMesh::upload(int channel, const void* data, std::size_t bytes, std::size_t count, RenderStats& stats) {
    GpuBuffer& b = drawn_.buffers[channel];
    // Grow with headroom so a strand that keeps lengthening does not reallocate every frame.
    reserve(channel, b, bytes, b.capacity + b.capacity / 2);
    if (bytes > 0) glBufferSubData(targetOf(channel), 0, static_cast<GLsizeiptr>(bytes), data);
    b.bytes = bytes;
    b.count = count;
    ++stats.bufferUploads;
    stats.uploadedBytes += bytes;
}

void GpuMesh::send(const Mesh& mesh, int channel, RenderStats& stats) {
    const ChannelData c = channelOf(mesh, channel);
    GpuBuffer& b = drawn_.buffers[channel];
    // A length change that nobody marked re-sends all of it, as it always did.
    const bool marked = mesh.version(kChannelFlags[channel]) != drawn_.versions[channel];
    // Changed blocks help only when a buffer already holds the older version. A null result means
    // the difference is unknown, and the whole channel goes.
    const std::vector<std::uint64_t>* blocks =
        b.id && marked ? mesh.changedBlocks(channel, drawn_.versions[channel]) : nullptr;
    if (!blocks) {
        upload(channel, c.data, c.bytes(), c.count, stats);
        return;
    }
    // What the buffer holds stays but for the changed blocks; what the mesh grew by is new.
    const std::size_t bytes = c.bytes();
    // The part both lengths share. Positions growing from 100 to 130 vertices keep 1200 bytes, of
    // which only changed blocks travel, and the last 360 of 1560 bytes are sent as new. When the
    // mesh shrinks there is no such tail.
    const std::size_t kept = std::min(b.count, c.count) * c.elementBytes;
    growKeeping(channel, b, bytes, kept);
    std::size_t sent = sendChangedBlocks(channel, *blocks, c, kept);
    if (bytes > kept) {
        glBufferSubData(targetOf(channel), static_cast<GLintptr>(kept), static_cast<GLsizeiptr>(bytes - kept),
                        static_cast<const char*>(c.data) + kept);
        sent += bytes - kept;
    }
    b.bytes = bytes;
    b.count = c.count;
    ++stats.bufferUploads;
    stats.uploadedBytes += sent;
}

// Gives the copy to draw now, which may be older than the mesh while a newer one is on its way. A
// cache from a dead context is refilled at once; a mesh never sent before gets an empty cache,
// which drawable() turns down.
GpuMesh& GpuMesh::drawnCopy(const Mesh& mesh, RenderStats& stats) {
    auto gpu = std::static_pointer_cast<GpuMesh>(mesh.gpuData);
    if (gpu && !GpuContext::alive(gpu->context_)) return sync(mesh, stats);
    GpuMesh& g = cacheOf(mesh);
    if (g.incoming_ && g.incoming_->complete) {
        // After the swap the incoming slot holds the former drawn copy, so dropping it frees the
        // old buffers.
        std::swap(g.drawn_, g.incoming_->copy);
        g.dropIncoming();
    }
    return g;
}

// Prepares the second copy without sending anything: storage, vertex layout, bounds, and the
// versions and lengths it will have. On a restart the vertex array and any buffers large enough
// are used again.
void GpuMesh::beginIncoming(const Mesh& mesh) {
    if (!incoming_) {
        incoming_ = std::make_unique<Incoming>();
        glGenVertexArrays(1, &incoming_->copy.vao);
    }
    Incoming& in = *incoming_;
    Copy& copy = in.copy;
    in.complete = false;
    glBindVertexArray(copy.vao);
    for (int i = 0; i < 5; ++i) {
        const ChannelData c = channelOf(mesh, i);
        GpuBuffer& b = copy.buffers[i];
        b.bytes = c.bytes();
        b.count = c.usable ? c.count : 0;
        // Recorded before the bytes travel, so an edit that changes the version midway makes
        // holds() fail and sendSlice() start over.
        copy.versions[i] = mesh.version(kChannelFlags[i]);
        in.sent[i] = 0;
        if (b.bytes > 0) reserve(i, b, b.bytes, b.bytes);  // made once: no headroom
        if (i == 4) break;
        // reserve() has just bound this channel's buffer, which is the one the pointer refers to;
        // a usable vertex channel always has bytes.
        if (c.usable) glVertexAttribPointer(i, c.components, GL_FLOAT, GL_FALSE, 0, nullptr);
        setPresent(copy.present[i], i, c.usable);
    }
    copy.bounds = boundsOf(mesh.vertices);
    copy.maxIndex = maxIndexOf(mesh.indices.data(), copy.buffers[4].count);
    glBindVertexArray(0);
}

// Call repeatedly until arrived() reports true. The budget is lowered by what was sent, so one
// budget can be shared among several meshes in turn.
void GpuMesh::sendSlice(const Mesh& mesh, std::size_t& budget, RenderStats& stats) {
    GpuMesh& g = cacheOf(mesh);
    // Already up to date; a copy still under way can only hold an outdated state.
    if (g.drawn_.holds(mesh)) {
        g.dropIncoming();
        return;
    }
    // A mesh edited on the way starts over; what was drawn before stays until then.
    if (!g.incoming_ || !g.incoming_->copy.holds(mesh)) g.beginIncoming(mesh);
    Incoming& in = *g.incoming_;
    // Fully sent and waiting for drawnCopy() to swap it in.
    if (in.complete) return;
    glBindVertexArray(in.copy.vao);  // the index buffer binds into it
    bool complete = true;
    for (int i = 0; i < 5; ++i) {
        const GpuBuffer& b = in.copy.buffers[i];
        // Channels fill in order until the budget runs out: with 1000 bytes for channels of 600
        // and 900, the first goes whole, the second sends 400, and its other 500 wait for a later
        // call.
        const std::size_t n = std::min(b.bytes - in.sent[i], budget);
        if (n > 0) {
            glBindBuffer(targetOf(i), b.id);
            glBufferSubData(targetOf(i), static_cast<GLintptr>(in.sent[i]), static_cast<GLsizeiptr>(n),
                            static_cast<const char*>(channelOf(mesh, i).data) + in.sent[i]);
            in.sent[i] += n;
            budget -= n;
            ++stats.bufferUploads;
            stats.uploadedBytes += n;
        }
        if (in.sent[i] < b.bytes) complete = false;
    }
    glBindVertexArray(0);
    in.complete = complete;
}

// Requires positions, indices and every index within the vertices the buffer holds: with 4
// vertices the largest may be 3. Otherwise the draw would read past the vertex buffer.
bool GpuMesh::drawable() const {
    if (!drawn_.present[0] || indexCount() == 0) return false;
    return drawn_.maxIndex < drawn_.buffers[0].count;
}

bool GpuMesh::arrived(const Mesh& mesh) {
    // Without a context nothing can be sent, so a caller waiting for the mesh is not held up.
    if (!GpuContext::alive(GpuContext::token())) return true;
    const auto gpu = std::static_pointer_cast<GpuMesh>(mesh.gpuData);
    if (!gpu || !GpuContext::alive(gpu->context_)) return false;
    // A complete incoming copy counts already, because the next drawnCopy() puts it to use.
    if (gpu->incoming_ && gpu->incoming_->complete) return gpu->incoming_->copy.holds(mesh);
    return gpu->drawn_.holds(mesh);
}

// ---------------------------------------------------------------------------------------------------

GpuTexture::~GpuTexture() {
    if (id_ && GpuContext::alive(context_)) glDeleteTextures(1, &id_);
}

// Returns the texture's name, up to date and left bound to GL_TEXTURE_2D, or 0 when the size is
// empty or does not match the pixel count; GL would read width * height pixels whatever the array
// holds.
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
        const bool sameSize = g.width_ == texture.width() && g.height_ == texture.height();
        std::size_t sent = texture.pixels().size() * sizeof(Rgba8);
        std::vector<Texture::PixelRect> rects;
        if (sameSize && texture.changedSince(g.version_, rects)) {
            // Edits that said where they fell (a film being peeled) send those rectangles alone.
            sent = 0;
            // The rectangles are read straight out of the full image: the row length is the
            // image's width, and the skips move to the rectangle's corner. A 16 by 8 rectangle
            // then costs 512 bytes, however large the texture.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, texture.width());
            for (const Texture::PixelRect& r : rects) {
                glPixelStorei(GL_UNPACK_SKIP_PIXELS, r.x);
                glPixelStorei(GL_UNPACK_SKIP_ROWS, r.y);
                glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE,
                                texture.pixels().data());
                sent += static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) * sizeof(Rgba8);
            }
            // Unpack settings belong to the context, not the texture; left in place they would
            // shift the source of later uploads.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
            glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        } else if (sameSize) {
            // Same size but unknown changes: the existing storage is overwritten whole rather than
            // allocated anew.
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width(), texture.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                            texture.pixels().data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         texture.pixels().data());
        }
        g.width_ = texture.width();
        g.height_ = texture.height();
        g.version_ = texture.version();
        ++stats.textureUploads;
        stats.uploadedBytes += sent;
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

// For callers that need the name outside frame accounting: it uploads as sync() does, but the
// counts are thrown away.
unsigned GpuTexture::name(const Texture& texture) {
    RenderStats ignored;
    return sync(texture, ignored);
}

}  // namespace engine
