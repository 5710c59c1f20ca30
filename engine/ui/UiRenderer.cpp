/*
 * Collects the triangles of the root canvases and draws them with OpenGL, blending premultiplied
 * colours over what is already in the target. render() has buildFrame() fill geometry_, sends the
 * buffers if they differ from the last ones sent, draws one call per batch with textures from
 * Gpu's cache, and ends with warmUp(), which uploads textures not yet shown. The Gpu is created by
 * the first render() that has a size, so that call and releaseGpu() need the context current.
 */
#include "engine/ui/UiRenderer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiTree.h"

namespace engine {
namespace {

// Valid GLSL 330 core and GLSL ES 300 once the version line is in front.
const char* const kVertexShader = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = vec4(aColor.rgb * aColor.a, aColor.a);
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Both factors are premultiplied, so their product is too, as the blend function in render()
// expects.
const char* const kFragmentShader = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv) * vColor;
}
)";

// Returns the shader even when compilation fails; the failure is logged here and again when the
// program doesn't link.
GLuint compile(GLenum type, const std::string& source) {
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        Log::error(std::string("UI shader didn't compile: ") + log);
    }
    return shader;
}

// A rectangle of the texture, premultiplied.
std::vector<std::uint8_t> premultiplied(const Texture& t, const Texture::PixelRect& r) {
    std::vector<std::uint8_t> out(static_cast<size_t>(r.width) * r.height * 4);
    size_t i = 0;
    for (int y = r.y; y < r.y + r.height; ++y) {
        const Rgba8* row = &t.pixels()[static_cast<size_t>(y) * t.width() + r.x];
        for (int x = 0; x < r.width; ++x) {
            const Rgba8& p = row[x];
            // Adding 127 rounds to the nearest value instead of down: 201 at alpha 128 gives 25855
            // / 255 = 101, where plain division gives 100.
            out[i++] = static_cast<std::uint8_t>((p.r * p.a + 127) / 255);
            out[i++] = static_cast<std::uint8_t>((p.g * p.a + 127) / 255);
            out[i++] = static_cast<std::uint8_t>((p.b * p.a + 127) / 255);
            out[i++] = p.a;
        }
    }
    return out;
}

// Compared as bytes, as the buffers hold them (a vertex has no padding).
static_assert(sizeof(UiVertex) == 2 * sizeof(Vec2) + sizeof(Color));
// An empty sent list counts as different, which forces an upload into the buffers of a newly made
// Gpu.
template <typename T>
bool sameAsSent(const std::vector<T>& now, const std::vector<T>& sent) {
    return !sent.empty() && now.size() == sent.size() && std::memcmp(now.data(), sent.data(), now.size() * sizeof(T)) == 0;
}

}  // namespace

// Owns the GL objects. Constructing and destroying it both make GL calls, so the context must be
// current for each.
struct UiRenderer::Gpu {
    GLuint program = 0, vao = 0, vbo = 0, ibo = 0, white = 0;
    GLint screenLocation = -1, textureLocation = -1;
    // The weak pointer lets a texture be freed while cached. Version 0 means nothing is uploaded
    // yet; width and height are those of the GL storage, which decide whether a partial update
    // fits.
    struct CachedTexture {
        std::weak_ptr<Texture> owner;
        GLuint id = 0;
        unsigned version = 0;
        int width = 0, height = 0;
    };
    // Keyed by address, which a later texture may reuse, so a hit counts only after its owner has
    // been compared.
    std::unordered_map<const Texture*, CachedTexture> textures;

    Gpu() {
        // GLSL wants the version line before anything else, so the header is put in front of both
        // sources. The ES fragment shader also needs a default float precision.
        const std::string header = epoxy_is_desktop_gl() ? "#version 330 core\n" : "#version 300 es\nprecision mediump float;\n";
        program = glCreateProgram();
        const GLuint vs = compile(GL_VERTEX_SHADER, header + kVertexShader);
        const GLuint fs = compile(GL_FRAGMENT_SHADER, header + kFragmentShader);
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) Log::error("UI shader program didn't link");
        // The shaders are attached, so GL keeps them until the program itself is deleted.
        glDeleteShader(vs);
        glDeleteShader(fs);
        screenLocation = glGetUniformLocation(program, "uScreen");
        textureLocation = glGetUniformLocation(program, "uTexture");

        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ibo);
        // The vertex array records the index buffer and the attribute layout bound from here on,
        // so render() gets them back with one bind.
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, color)));
        glBindVertexArray(0);

        // Stands in for a missing texture: sampling gives 1 and leaves the vertex colour as it is.
        const std::uint8_t pixel[4] = {255, 255, 255, 255};
        glGenTextures(1, &white);
        glBindTexture(GL_TEXTURE_2D, white);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        // The default minifying filter needs mipmaps, which this texture doesn't have; without
        // this line it would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }

    ~Gpu() {
        for (auto& [key, t] : textures) glDeleteTextures(1, &t.id);
        glDeleteTextures(1, &white);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
    }

    // The GL texture of a texture, uploaded (premultiplied, with mipmaps) when new or changed.
    GLuint textureFor(const std::shared_ptr<Texture>& texture, std::size_t& sentBytes) {
        // Textures without pixels share the white one and never enter the cache.
        if (!texture || texture->width() <= 0 || texture->height() <= 0) return white;
        CachedTexture& c = textures[texture.get()];
        if (c.owner.lock() != texture) {  // new, or a new texture at a freed one's address
            if (c.id) glDeleteTextures(1, &c.id);
            // Back to version 0 and no id, so the code below makes a new GL texture and uploads it
            // whole.
            c = CachedTexture{texture, 0, 0};
        }
        if (!c.id) glGenTextures(1, &c.id);
        glBindTexture(GL_TEXTURE_2D, c.id);
        if (c.version != texture->version()) {
            const int w = texture->width(), h = texture->height();
            std::vector<Texture::PixelRect> rects;
            // Rows are a multiple of 4 bytes long, so this alignment adds no padding; it is set in
            // case other code changed it.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            // A glyph page that gained glyphs takes only those.
            if (c.version != 0 && c.width == w && c.height == h && texture->changedSince(c.version, rects)) {
                for (const Texture::PixelRect& r : rects) {
                    const std::vector<std::uint8_t> pixels = premultiplied(*texture, r);
                    glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
                    sentBytes += pixels.size();
                }
            } else {
                // Taken for a first upload, a changed size, or when the texture can't list what
                // changed since the cached version.
                const std::vector<std::uint8_t> pixels = premultiplied(*texture, {0, 0, w, h});
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
                sentBytes += pixels.size();
            }
            c.width = w;
            c.height = h;
            // Both paths write the base level only, so the smaller levels have to be rebuilt from
            // it.
            glGenerateMipmap(GL_TEXTURE_2D);
            // Wrapping and filters are read only during an upload, so changing them takes effect
            // with the next version.
            const GLint wrap = texture->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, texture->linearFilter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, texture->linearFilter ? GL_LINEAR : GL_NEAREST);
            c.version = texture->version();
        }
        return c.id;
    }

    // The owner check keeps a new texture at an old address from passing as sent.
    bool sentOnce(const std::shared_ptr<Texture>& texture) const {
        const auto it = textures.find(texture.get());
        return it != textures.end() && it->second.owner.lock() == texture && it->second.version != 0;
    }

    // Sends a texture never shown, as its first showing would.
    void sendAhead(const std::shared_ptr<Texture>& texture, std::size_t& sentBytes) {
        // A texture sent before is left alone even if it has changed since; the draw that uses it
        // brings it up to date. The pointer must not be null.
        if (sentOnce(texture) || texture->width() <= 0 || texture->height() <= 0) return;
        textureFor(texture, sentBytes);
    }

    void dropReleasedTextures() {
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.owner.expired()) {
                glDeleteTextures(1, &it->second.id);
                // Going on from the iterator that erase returns keeps the loop valid.
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }
};

UiRenderer::UiRenderer() = default;
UiRenderer::~UiRenderer() { (void)gpu_.release(); }  // the context may already be gone

// Call this while the context is current to free the GL objects, as the destructor leaves them
// alone. A later render() builds a new Gpu.
void UiRenderer::releaseGpu() { gpu_.reset(); }

// Appends to out without clearing it. Canvases, nodes and components are taken in order, and that
// order decides what is drawn on top.
void UiRenderer::buildFrame(const World& world, const Vec2& screenSize, UiGeometry& out) {
    for (const Canvas* canvas : rootCanvases(world)) {
        visitCanvas(*canvas, screenSize, [&](const UiNode& node) {
            for (const auto& c : node.object->components()) {
                auto* g = GameObject::as<Graphic>(c.get());
                if (!g || !g->enabled() || !g->alive()) continue;
                // Set for each graphic, because populate() adds its shapes in the node's local
                // space.
                out.setTransform(node.toScreen);
                g->populate(out, node);
            }
        });
    }
}

void UiRenderer::render(World& world, int width, int height) {
    drawCalls_ = triangles_ = 0;
    uploadedBytes_ = 0;
    if (width <= 0 || height <= 0) return;
    geometry_.clear();
    buildFrame(world, Vec2(static_cast<float>(width), static_cast<float>(height)), geometry_);
    if (!gpu_) {
        gpu_ = std::make_unique<Gpu>();
        // The new buffers are empty, so the record of what the old ones held must go, or an
        // unchanged frame would skip its upload.
        sentVertices_.clear();
        sentIndices_.clear();
    }
    // Comes before the early return, so released textures are freed even when there is nothing to
    // draw.
    gpu_->dropReleasedTextures();
    if (geometry_.indices().empty()) return;

    // These four switches are restored at the end; the viewport, blend function and active texture
    // unit stay as set here.
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST), cull = glIsEnabled(GL_CULL_FACE);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST), blend = glIsEnabled(GL_BLEND);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Source colours already carry their alpha, hence the factor one: white at alpha 0.5 arrives
    // as 0.5 and over black gives 0.5.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    glUseProgram(gpu_->program);
    // The vertex shader maps pixels to -1 to 1 with this: x 960 of 1920 becomes 0.
    glUniform2f(gpu_->screenLocation, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(gpu_->textureLocation, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(gpu_->vao);
    // The vertex array doesn't record this binding, which glBufferData below needs.
    glBindBuffer(GL_ARRAY_BUFFER, gpu_->vbo);
    // A difference in either list sends both, and an unchanged frame sends neither.
    if (!sameAsSent(geometry_.vertices(), sentVertices_) || !sameAsSent(geometry_.indices(), sentIndices_)) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry_.vertices().size() * sizeof(UiVertex)),
                     geometry_.vertices().data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(geometry_.indices().size() * sizeof(std::uint32_t)),
                     geometry_.indices().data(), GL_STREAM_DRAW);
        sentVertices_.assign(geometry_.vertices().begin(), geometry_.vertices().end());
        sentIndices_.assign(geometry_.indices().begin(), geometry_.indices().end());
        // Assigned, not added, which works because this comes before the textures add their bytes.
        uploadedBytes_ = geometry_.vertices().size() * sizeof(UiVertex) + geometry_.indices().size() * sizeof(std::uint32_t);
    }
    for (const UiBatch& batch : geometry_.batches()) {
        // Bound here as well because textureFor() returns the white texture without binding it.
        glBindTexture(GL_TEXTURE_2D, gpu_->textureFor(batch.texture, uploadedBytes_));
        // The offset is in bytes: a batch starting at index 6 begins at byte 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(batch.firstIndex) * sizeof(std::uint32_t)));
        ++drawCalls_;
        triangles_ += static_cast<int>(batch.indexCount / 3);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    // Runs after the draws, so the textures this frame needed are already sent and get skipped.
    warmUp(world, Vec2(static_cast<float>(width), static_cast<float>(height)));

    if (depth) glEnable(GL_DEPTH_TEST);
    if (cull) glEnable(GL_CULL_FACE);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    // Blending is the one switch turned on above, so it is the one to turn off.
    if (!blend) glDisable(GL_BLEND);
}

void UiRenderer::warmUp(const World& world, const Vec2& screenSize) {
    const std::size_t graphics = world.findObjectsOfType<Graphic>(true).size();
    // Walking the canvases is costly, so it happens only when the number of graphics differs from
    // the last time.
    if (graphics == graphicsSeen_) return;
    graphicsSeen_ = graphics;
    warmGeometry_.clear();
    std::vector<std::shared_ptr<Texture>> pictures;
    for (const Canvas* canvas : world.findObjectsOfType<Canvas>(true)) {
        if (!canvas->isRoot()) continue;
        visitCanvas(*canvas, screenSize, [&](const UiNode& node) {
            for (const auto& c : node.object->components()) {
                Graphic* g = GameObject::as<Graphic>(c.get());
                if (!g || !g->enabled() || !g->alive()) continue;
                // No transform is set, since these triangles are never drawn; only their textures
                // matter.
                g->populate(warmGeometry_, node);  // lays texts out: their glyphs join the pages
                // An empty bar draws nothing yet, but its picture will be needed.
                if (const auto* image = dynamic_cast<const Image*>(g); image && image->sprite)
                    pictures.push_back(image->sprite->texture);
            }
        }, true);
    }
    // Collected after the whole walk, when the glyphs are already in their pages. The list holds
    // its own shared pointers, so clearing the geometry can't free a texture.
    for (const UiBatch& batch : warmGeometry_.batches()) pictures.push_back(batch.texture);
    warmGeometry_.clear();
    // unique() drops only neighbouring duplicates, so equal pointers are first sorted together.
    std::sort(pictures.begin(), pictures.end());
    pictures.erase(std::unique(pictures.begin(), pictures.end()), pictures.end());
    // Untextured batches leave a null in the list, which sendAhead() would dereference.
    for (const std::shared_ptr<Texture>& t : pictures)
        if (t) gpu_->sendAhead(t, uploadedBytes_);
}

}  // namespace engine
