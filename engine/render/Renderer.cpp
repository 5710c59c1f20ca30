/*
 * Draws a world's cameras through OpenGL. A frame first brings meshes up to date and gathers one
 * list of draw items with their world bounds. Each camera, in depth order, then filters and sorts
 * that list, may render a shadow map fitted to its own casters, and draws opaque items before
 * transparent ones. With edge smoothing on and a target without samples, the cameras draw into an
 * offscreen picture that a last pass filters into the target. GL names, counters and the frame
 * size live in Impl, so the context must stay current from construction to destruction.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Shaders.h"

namespace engine {
namespace {

// Materials with a renderQueue at or above this are blended and sorted by depth; 2999 still draws
// as opaque.
constexpr int kTransparentQueue = 3000;
// The samplers learn these unit numbers once, in init(), so every later bind must use the same
// units.
constexpr GLint kMainTextureUnit = 0;
constexpr GLint kShadowTextureUnit = 1;

// Approximates display-to-linear decoding with a power of 2.2: 0.5 becomes about 0.22. Negative
// channels are raised to zero first, because pow of a negative base is undefined.
Vec3 toLinear(const Color& c) { return glm::pow(glm::max(Vec3(c), Vec3(0.0f)), Vec3(2.2f)); }
Vec4 toLinear4(const Color& c) { return Vec4(toLinear(c), c.a); }

// One renderer's data for the current frame, built once and shared by all cameras. The pointers
// are borrowed and must not outlive render().
struct DrawItem {
    MeshRenderer* renderer;
    GpuMesh* gpu;
    const Material* material;
    ShaderKind kind;
    Mat4 model;
    Vec3 center;  // world centre of the bounds, for sorting
    Vec3 worldMin, worldMax;
    unsigned layerMask;
    bool transparent;
    // Distance in front of the camera being drawn. Each drawCamera() call overwrites it, so
    // cameras can't be processed side by side.
    float viewDepth = 0;
};

// What the shadow pass hands to the lit shaders. The defaults stand for a skipped pass: with `on`
// false, items are told not to receive shadows.
struct ShadowSetup {
    bool on = false;
    Mat4 lightViewProjection{1.0f};
    Mat4 shadowMatrix{1.0f};
    float normalBias = 0;
};

// The defaults are what a world without a Light gets: no directional colour, white ambient and no
// shadow pass.
struct LightSetup {
    Vec3 toLight{0.0f, 1.0f, 0.0f};
    Vec3 color{0.0f};
    Vec3 ambient{1.0f};
    float specular = 0;
    bool shadows = false;
};

// Transforms all eight corners, since a rotation can make any of them the extreme one. The bits of
// i choose the side per axis: i = 5 takes max x, min y, max z. The result stays axis aligned, so
// it may be loose: a unit cube turned 45 degrees about Y gets a box about 1.41 wide.
void worldBounds(const Bounds& local, const Mat4& model, Vec3& outMin, Vec3& outMax) {
    // Starts inside out, so that the first corner sets both ends.
    outMin = Vec3(INFINITY);
    outMax = Vec3(-INFINITY);
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner((i & 1) ? local.max.x : local.min.x, (i & 2) ? local.max.y : local.min.y,
                          (i & 4) ? local.max.z : local.min.z);
        const Vec3 w = Vec3(model * Vec4(corner, 1.0f));
        outMin = glm::min(outMin, w);
        outMax = glm::max(outMax, w);
    }
}

// Whether a world box can show through a view-projection: it is outside when all its corners lie
// beyond one of the six clip planes.
bool boxInView(const Mat4& viewProjection, const Vec3& lo, const Vec3& hi) {
    // Even planes add the axis row and odd ones subtract it: plane 0 tests w + x, plane 5 tests w
    // - z.
    for (int plane = 0; plane < 6; ++plane) {
        const int axis = plane / 2;
        const float side = (plane % 2 == 0) ? 1.0f : -1.0f;
        // Row 3 plus or minus row `axis` of the matrix: w + x >= 0, w - x >= 0, and so on.
        const Vec4 p(viewProjection[0][3] + side * viewProjection[0][axis], viewProjection[1][3] + side * viewProjection[1][axis],
                     viewProjection[2][3] + side * viewProjection[2][axis], viewProjection[3][3] + side * viewProjection[3][axis]);
        // The corner farthest along the plane's normal.
        const Vec3 far(p.x >= 0 ? hi.x : lo.x, p.y >= 0 ? hi.y : lo.y, p.z >= 0 ? hi.z : lo.z);
        // If even this corner is behind the plane, the whole box is. Only the sign matters, so the
        // plane needs no normalising. The test errs towards drawing: a box outside near a frustum
        // edge can pass all six planes.
        if (p.x * far.x + p.y * far.y + p.z * far.z + p.w < 0.0f) return false;
    }
    return true;
}

// The render targets are sampled smoothly and never repeat.
void setLinearClampSampling() {
    // These calls act on the texture bound at the moment. GL's default minifying filter expects
    // mipmaps, and a texture with one level would count as incomplete under it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

struct Renderer::Impl {
    bool ready = false;
    // Bytes the caller sends itself. They count against every frame's upload budget until
    // reserveUploads() is called again.
    std::size_t reservedUploads = 0;
    int objectsSeen = -1;  // the world's object count when meshes not shown yet were last looked for
    std::string versionLine;
    std::array<ShaderProgram, 4> programs;  // by ShaderKind
    ShaderProgram shadowProgram;
    ShaderProgram backgroundProgram;
    ShaderProgram edgeSmoothProgram;
    // Full-screen triangles read no vertex arrays, but a core profile refuses to draw with no
    // vertex array bound.
    GLuint emptyVao = 0;
    GLuint shadowFbo = 0;
    GLuint shadowTexture = 0;
    Texture white{1, 1, Color(1.0f)};
    RenderStats stats;
    // Size given to the latest render() call; capture() reads back this many pixels.
    int width = 0, height = 0;
    float marks = 0.0f;  // the colour aid's patterns, from the world's shader globals
    // Names already warned about, so that a bad shader name is logged once and not at every draw.
    std::unordered_set<std::string> unknownShaders;
    // The picture of the 3D passes, smoothed into the target when that has no multisampling.
    bool smoothEdges = false;
    // Asking the GL for a target's samples waits for the GPU in a browser: the window's are asked once.
    GLint windowSamples = -1;
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    int sceneWidth = 0, sceneHeight = 0;

    bool init();
    void release();
    bool ensureSceneBuffer(int w, int h);
    void releaseSceneBuffer();
    void smoothInto(GLint target);
    void drawCamera(const Camera& camera, std::vector<DrawItem>& items, const LightSetup& light, GLint target);
    ShadowSetup renderShadow(const std::vector<const DrawItem*>& casters, const Vec3& lightForward);
    void drawBackground(const Camera& camera);
    void setFrameUniforms(ShaderProgram& p, ShaderKind kind, const Mat4& viewProjection, const Vec3& cameraPos,
                          const LightSetup& light, const ShadowSetup& shadow);
    void drawItem(const DrawItem& item, ShaderProgram& p, const ShadowSetup& shadow);
    ShaderKind kindOf(const Material& material);
};

// Makes everything that lasts as long as the renderer. A false return may leave some GL names
// made; release() copes with that because it skips names that are still zero.
bool Renderer::Impl::init() {
    const bool desktop = epoxy_is_desktop_gl();
    // The version comes as major times ten plus minor, so 33 means 3.3.
    const int version = epoxy_gl_version();
    if ((desktop && version < 33) || (!desktop && version < 30)) {
        Log::error("Renderer needs OpenGL 3.3 core or OpenGL ES 3.0; this context offers " +
                   std::to_string(version / 10) + "." + std::to_string(version % 10));
        return false;
    }
    versionLine = desktop ? "#version 330 core" : "#version 300 es";

    static constexpr const char* names[] = {"Standard", "Cake", "Unlit", "Sprite"};
    // k is cast straight to ShaderKind, so the names and the programs array must both follow the
    // enum's order.
    for (int k = 0; k < 4; ++k) {
        const ShaderSource src = materialShader(static_cast<ShaderKind>(k));
        if (!programs[k].build(names[k], versionLine, src.vertex, src.fragment)) return false;
        // Setting a uniform needs its program in use. The value then stays with the program, so
        // the sampler units are never sent again.
        programs[k].use();
        programs[k].set("u_mainTex", kMainTextureUnit);
        programs[k].set("u_shadowMap", kShadowTextureUnit);
    }
    const ShaderSource shadowSrc = shadowShader();
    const ShaderSource backgroundSrc = backgroundShader();
    if (!shadowProgram.build("Shadow", versionLine, shadowSrc.vertex, shadowSrc.fragment)) return false;
    if (!backgroundProgram.build("Background", versionLine, backgroundSrc.vertex, backgroundSrc.fragment)) return false;
    const ShaderSource smoothSrc = edgeSmoothShader();
    if (!edgeSmoothProgram.build("EdgeSmooth", versionLine, smoothSrc.vertex, smoothSrc.fragment)) return false;
    edgeSmoothProgram.use();
    edgeSmoothProgram.set("u_mainTex", kMainTextureUnit);
    glUseProgram(0);

    glGenVertexArrays(1, &emptyVao);
    RenderStats ignored;
    GpuTexture::sync(white, ignored);  // up front, so that frames count only their own uploads

    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    setLinearClampSampling();
    // Lookups return the result of a depth comparison instead of the depth: 1 where the reference
    // is no farther than the stored value. With linear filtering the driver can blend neighbouring
    // results, which softens shadow edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    // This framebuffer has depth only. Without turning the colour buffers off, some drivers would
    // call it incomplete.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        Log::error("Shadow map framebuffer is incomplete");
        return false;
    }
    return true;
}

// Reuses the offscreen picture while the size stays the same and rebuilds it otherwise. It leaves
// framebuffer 0 bound when it builds, so the caller must bind what it wants to draw into.
bool Renderer::Impl::ensureSceneBuffer(int w, int h) {
    if (sceneFbo && sceneWidth == w && sceneHeight == h) return true;
    releaseSceneBuffer();
    glGenTextures(1, &sceneColor);
    glBindTexture(GL_TEXTURE_2D, sceneColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    setLinearClampSampling();
    glGenRenderbuffers(1, &sceneDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &sceneFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        releaseSceneBuffer();
        // Switches the feature off so that the allocation isn't tried, and the warning isn't
        // logged, in every later frame. setSmoothEdgesWithoutSamples(true) makes it try again.
        smoothEdges = false;
        Log::warning("Edge smoothing needs a framebuffer this driver refuses: edges stay hard");
        return false;
    }
    sceneWidth = w;
    sceneHeight = h;
    return true;
}

// Also clears half-built sets. Zeroing the names makes a second call harmless and tells
// ensureSceneBuffer() to build anew.
void Renderer::Impl::releaseSceneBuffer() {
    if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
    if (sceneColor) glDeleteTextures(1, &sceneColor);
    if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
    sceneFbo = sceneColor = sceneDepth = 0;
    sceneWidth = sceneHeight = 0;
}

// Filters the offscreen picture over the whole target. The scissor must go off first, because the
// last camera left it at its own viewport.
void Renderer::Impl::smoothInto(GLint target) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, sceneWidth, sceneHeight);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    edgeSmoothProgram.use();
    // The step to the next pixel in texture coordinates: 1/800 = 0.00125 for a picture 800 wide.
    edgeSmoothProgram.set("u_texel", Vec2(1.0f / static_cast<float>(sceneWidth), 1.0f / static_cast<float>(sceneHeight)));
    glActiveTexture(GL_TEXTURE0 + kMainTextureUnit);
    glBindTexture(GL_TEXTURE_2D, sceneColor);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
}

void Renderer::Impl::release() {
    releaseSceneBuffer();
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (shadowTexture) glDeleteTextures(1, &shadowTexture);
    // Dropped while the context still counts as alive, so the GL texture is really deleted; under
    // a stale token its name would only be forgotten.
    white.gpuData.reset();
}

ShaderKind Renderer::Impl::kindOf(const Material& material) {
    ShaderKind kind = ShaderKind::Standard;
    // insert() reports true only the first time a name is added, and known names never get that
    // far.
    if (!shaderKindFromName(material.shader, kind) && unknownShaders.insert(material.shader).second)
        Log::warning("Unknown shader \"" + material.shader + "\" drawn as Standard");
    return kind;
}

// ---------------------------------------------------------------------------------------------------

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {
    // Must come before init(), which already uploads the white texture and ties it to the live
    // context's token.
    GpuContext::begin();
    impl_->ready = impl_->init();
}

Renderer::~Renderer() {
    impl_->release();
    impl_.reset();  // programs go while the context is still marked alive
    GpuContext::end();
}

bool Renderer::ready() const { return impl_->ready; }
const RenderStats& Renderer::stats() const { return impl_->stats; }
void Renderer::reserveUploads(std::size_t bytes) { impl_->reservedUploads = bytes; }
void Renderer::finish() const { glFinish(); }

// Turning it on allocates nothing yet; the buffer is made by the first frame that needs it.
void Renderer::setSmoothEdgesWithoutSamples(bool on) {
    impl_->smoothEdges = on;
    if (!on) impl_->releaseSceneBuffer();
}

// Draws into the framebuffer bound on entry and leaves it bound. Counters and size are replaced
// even when the frame is refused, so stats() then reads zeros.
void Renderer::render(const World& world, int width, int height) {
    Impl& s = *impl_;
    s.stats = RenderStats{};
    s.width = width;
    s.height = height;
    s.marks = world.shaderGlobal("_ColourAid");
    if (!s.ready || width <= 0 || height <= 0) return;

    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);

    std::vector<Camera*> cameras = world.findObjectsOfType<Camera>();
    // Lower depths draw first, so higher ones land on top; equal depths keep the order they were
    // found in.
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });

    // Meshes that no renderer has shown yet (a level's later phases) go up when their objects are made,
    // with the level's load, rather than in the frame of play that first shows them.
    if (world.objectCount() != s.objectsSeen) {
        s.objectsSeen = world.objectCount();
        // A mesh shared by several renderers is sent once, since the first sync gives it gpuData.
        // A mesh this pass doesn't reach is still sent by the loop below when it is first drawn.
        for (MeshRenderer* r : world.findObjectsOfType<MeshRenderer>(true))
            if (r->mesh && !r->mesh->gpuData && !r->mesh->uploadMayWait) GpuMesh::sync(*r->mesh, s.stats);
    }

    // Buffers are brought up to date once per frame, whatever number of cameras sees them.
    std::vector<DrawItem> items;
    std::vector<const Mesh*> waiting;
    for (MeshRenderer* r : world.findObjectsOfType<MeshRenderer>()) {
        if (!r->mesh || !r->sharedMaterial) continue;
        const Mesh& mesh = *r->mesh;
        const bool mayWait = mesh.uploadMayWait;
        // Noted before the drawable test, so a mesh with nothing to show yet still gets its data.
        // It is listed once however many renderers share it, or it would take several slices a
        // frame.
        if (mayWait && std::find(waiting.begin(), waiting.end(), &mesh) == waiting.end()) waiting.push_back(&mesh);
        GpuMesh& gpu = mayWait ? GpuMesh::drawnCopy(mesh, s.stats) : GpuMesh::sync(mesh, s.stats);
        // Later passes draw the kept items without checking their indices again.
        if (!gpu.drawable()) continue;
        DrawItem item{};
        item.renderer = r;
        item.gpu = &gpu;
        item.material = r->sharedMaterial.get();
        item.kind = s.kindOf(*item.material);
        item.model = r->transform()->localToWorldMatrix();
        // Uses the bounds of the copy being drawn, not the mesh's newest ones, so culling matches
        // what is on screen while new data is on its way.
        worldBounds(gpu.localBounds(), item.model, item.worldMin, item.worldMax);
        item.center = (item.worldMin + item.worldMax) * 0.5f;
        item.layerMask = Layers::maskOf(r->gameObject()->layer());
        // Sprites blend whatever their queue number says.
        item.transparent = item.material->renderQueue >= kTransparentQueue || item.kind == ShaderKind::Sprite;
        items.push_back(item);
    }

    LightSetup light;
    if (Light* l = world.findObjectOfType<Light>()) {
        // The light shines along forward, while the shaders are given the direction back towards
        // it.
        light.toLight = -safeNormalize(l->transform()->forward());
        // A negative intensity counts as zero. Intensity scales only the directional colour, not
        // the ambient.
        light.color = toLinear(l->color) * std::max(0.0f, l->intensity);
        light.ambient = toLinear(l->ambient);
        light.specular = l->specular;
        light.shadows = l->shadows;
    }

    // A target without multisampling gets the 3D passes drawn off screen, then smoothed into it.
    GLint targetSamples = 0;
    if (s.smoothEdges && target == 0 && s.windowSamples >= 0) {
        targetSamples = s.windowSamples;
    } else if (s.smoothEdges) {
        // GL answers for the framebuffer bound now, so this must come before the scene buffer is
        // bound.
        glGetIntegerv(GL_SAMPLES, &targetSamples);
        if (target == 0) s.windowSamples = targetSamples;
    }
    // The buffer is made only when the first two conditions hold. If that fails, the cameras draw
    // straight into the target.
    const bool smooth = s.smoothEdges && targetSamples == 0 && s.ensureSceneBuffer(width, height);
    if (smooth) {
        glBindFramebuffer(GL_FRAMEBUFFER, s.sceneFbo);
        // glClear obeys the scissor, and the whole picture must be cleared because smoothing later
        // covers the whole target. Areas that no camera fills come out opaque black.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    glFrontFace(GL_CW);  // the view matrix mirrors Z, so authored clockwise faces stay in front
    for (const Camera* camera : cameras)
        s.drawCamera(*camera, items, light, smooth ? static_cast<GLint>(s.sceneFbo) : target);
    if (smooth) s.smoothInto(target);

    // What may wait travels last, in what the frame's budget has left; a frame already over it still
    // sends a little, so that waiting meshes always arrive.
    const std::size_t spent = s.stats.uploadedBytes + s.reservedUploads;
    // The sizes are unsigned: subtracting without this check would wrap to a huge budget once the
    // frame has overspent.
    std::size_t budget = spent < kUploadBudgetBytes ? kUploadBudgetBytes - spent : 0;
    budget = std::max(budget, kLeastUploadSliceBytes);
    // All waiting meshes draw on the same budget, so earlier ones are served first.
    for (const Mesh* mesh : waiting) GpuMesh::sendSlice(*mesh, budget, s.stats);

    // Leave a plain state for the passes that follow (the UI).
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
}

void Renderer::Impl::drawCamera(const Camera& camera, std::vector<DrawItem>& items, const LightSetup& light,
                                GLint target) {
    const Vec4 vp = camera.viewport;
    // Rounds the edges and not the sizes, so neighbouring viewports meet exactly. With a width of
    // 101 split at 0.5, the left one covers 0 to 51 and the right one 51 to 101; rounded widths
    // would add up to 102.
    const int x0 = std::clamp(static_cast<int>(std::lround(vp.x * width)), 0, width);
    const int y0 = std::clamp(static_cast<int>(std::lround(vp.y * height)), 0, height);
    const int x1 = std::clamp(static_cast<int>(std::lround((vp.x + vp.z) * width)), 0, width);
    const int y1 = std::clamp(static_cast<int>(std::lround((vp.y + vp.w) * height)), 0, height);
    // An empty viewport is not counted as a camera, and leaving here keeps the aspect ratio from
    // dividing by zero.
    if (x1 <= x0 || y1 <= y0) return;
    ++stats.cameras;

    const Mat4 view = camera.viewMatrix();
    const float aspect = static_cast<float>(x1 - x0) / static_cast<float>(y1 - y0);
    const Mat4 projection = glm::perspective(glm::radians(camera.verticalFov(aspect)), aspect, camera.nearClip, camera.farClip);
    const Mat4 viewProjection = projection * view;
    const Vec3 cameraPos = camera.transform()->position();

    std::vector<const DrawItem*> opaque, transparent, casters;
    bool anyReceiver = false;
    for (DrawItem& item : items) {
        if (!(item.layerMask & camera.cullingMask)) continue;
        // The camera looks along -Z in view space, so negating z gives a depth that grows with
        // distance.
        item.viewDepth = -(view * Vec4(item.center, 1.0f)).z;
        // What this camera can't see is not drawn; it may still cast a shadow into view.
        if (boxInView(viewProjection, item.worldMin, item.worldMax)) (item.transparent ? transparent : opaque).push_back(&item);
        if (!item.transparent && item.renderer->castShadows) casters.push_back(&item);
        if (item.renderer->receiveShadows) anyReceiver = true;
    }
    // Fewer state changes: group by shader, then by material.
    std::stable_sort(opaque.begin(), opaque.end(), [](const DrawItem* a, const DrawItem* b) {
        if (a->kind != b->kind) return a->kind < b->kind;
        // The address order has no meaning of its own; it only puts items with the same material
        // side by side.
        return a->material < b->material;
    });
    std::stable_sort(transparent.begin(), transparent.end(), [](const DrawItem* a, const DrawItem* b) {
        // sortingOrder wins over distance. Within one order the farthest goes first, so an item at
        // depth 9 is drawn before one at depth 2, which then blends over it.
        if (a->renderer->sortingOrder != b->renderer->sortingOrder)
            return a->renderer->sortingOrder < b->renderer->sortingOrder;
        return a->viewDepth > b->viewDepth;
    });

    ShadowSetup shadow;
    // Skipped when nothing would cast or receive. All cameras share one shadow texture, so it is
    // filled just before this camera uses it. It must come before the target is bound, since the
    // pass changes the framebuffer, viewport and scissor.
    if (light.shadows && anyReceiver && !casters.empty()) shadow = renderShadow(casters, -light.toLight);

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(x0, y0, x1 - x0, y1 - y0);
    // glClear ignores the viewport but obeys the scissor; without it, this camera would wipe the
    // areas of the others.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x0, y0, x1 - x0, y1 - y0);
    // Clearing obeys the write masks too, so they must be open before the clears below.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (camera.clearColorBuffer && camera.backgroundGradient) {
        // The gradient covers the viewport's colour, so only depth is left to clear.
        drawBackground(camera);
        glClear(GL_DEPTH_BUFFER_BIT);
    } else if (camera.clearColorBuffer) {
        glClearColor(camera.clearColor.r, camera.clearColor.g, camera.clearColor.b, camera.clearColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        // Keeps the colours of earlier cameras but not their depth, so this camera's items draw
        // over them.
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glActiveTexture(GL_TEXTURE0 + kShadowTextureUnit);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);

    // Carried from the opaque list into the transparent one, so the frame uniforms are sent again
    // only when the program changes.
    ShaderProgram* current = nullptr;
    auto drawList = [&](const std::vector<const DrawItem*>& list) {
        for (const DrawItem* item : list) {
            ShaderProgram& p = programs[static_cast<int>(item->kind)];
            if (&p != current) {
                p.use();
                setFrameUniforms(p, item->kind, viewProjection, cameraPos, light, shadow);
                current = &p;
            }
            drawItem(*item, p, shadow);
        }
    };
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    drawList(opaque);
    glEnable(GL_BLEND);
    // Colour blends by source alpha, but alpha itself uses a factor of one so that coverage adds
    // up: 0.5 over an opaque 1 stays 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent items are still hidden by opaque ones but write no depth, so they can't hide
    // each other.
    glDepthMask(GL_FALSE);
    drawList(transparent);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Fills the current viewport, so the target, viewport and scissor must be set before. It writes no
// depth, since the depth test is off.
void Renderer::Impl::drawBackground(const Camera& camera) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    backgroundProgram.use();
    backgroundProgram.set("u_top", camera.gradientTop);
    backgroundProgram.set("u_bottom", camera.gradientBottom);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
}

// Fits an orthographic light view around the casters and draws their depth. The list must not be
// empty, or the bounds stay infinite. The shadow framebuffer is left bound; the caller binds its
// own target afterwards.
ShadowSetup Renderer::Impl::renderShadow(const std::vector<const DrawItem*>& casters, const Vec3& lightForward) {
    Vec3 lo(INFINITY), hi(-INFINITY);
    for (const DrawItem* c : casters) {
        lo = glm::min(lo, c->worldMin);
        hi = glm::max(hi, c->worldMax);
    }
    const Vec3 center = (lo + hi) * 0.5f;
    const Vec3 dir = safeNormalize(lightForward);
    // lookAt needs an up vector that isn't parallel to the view direction. Above 0.95 the light is
    // within about 18 degrees of vertical, so Z takes over from Y.
    const Vec3 up = std::abs(dir.y) > 0.95f ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
    const Mat4 view = glm::lookAt(center, center + dir, up);

    // In light space a caster's shadow covers the caster's own x, y extent, so fitting the casters is enough.
    Vec3 vlo(INFINITY), vhi(-INFINITY);
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        const Vec3 v = Vec3(view * Vec4(corner, 1.0f));
        vlo = glm::min(vlo, v);
        vhi = glm::max(vhi, v);
    }
    // The floor of 0.01 keeps flat or tiny casters from giving a box of no size. The 4% margin
    // keeps silhouettes off the map's border: an extent of 10 adds 0.4 on each side, in depth as
    // well.
    const float extent = std::max({vhi.x - vlo.x, vhi.y - vlo.y, 0.01f});
    const float pad = extent * 0.04f;
    vlo -= Vec3(pad);
    vhi += Vec3(pad);
    // Light space looks along -Z, so the largest z is nearest. A z range of -3 to 5 gives near -5
    // and far 3; a negative near is fine here, because the eye sits in the middle of the casters
    // and there is no perspective.
    const Mat4 projection = glm::ortho(vlo.x, vhi.x, vlo.y, vhi.y, -vhi.z, -vlo.z);

    ShadowSetup s;
    s.on = true;
    s.lightViewProjection = projection * view;
    // Maps clip space, -1 to 1, to texture space, 0 to 1. The scale is on the right, so it applies
    // first: -1 becomes -0.5, then 0.
    const Mat4 toTexture = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
    s.shadowMatrix = toTexture * s.lightViewProjection;
    // One and a half shadow texels in world units, so it follows the fit: a box 10 wide on a map
    // of 1000 texels would give 0.015.
    s.normalBias = (std::max(vhi.x - vlo.x, vhi.y - vlo.y) / kShadowMapSize) * 1.5f;

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    // The camera drawn before may have left its scissor on, which would cut both the clear and the
    // casters.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);  // thin shells and strands cast from both sides
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, more on steep slopes, so that lit surfaces
    // don't shadow themselves through rounding.
    glPolygonOffset(1.5f, 3.0f);
    shadowProgram.use();
    shadowProgram.set("u_lightViewProjection", s.lightViewProjection);
    for (const DrawItem* c : casters) {
        shadowProgram.set("u_model", c->model);
        glBindVertexArray(c->gpu->vao());
        glDrawElements(GL_TRIANGLES, c->gpu->indexCount(), GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    ++stats.shadowPasses;
    return s;
}

// Sends what stays the same for every item of one camera. The program must already be in use.
void Renderer::Impl::setFrameUniforms(ShaderProgram& p, ShaderKind kind, const Mat4& viewProjection,
                                      const Vec3& cameraPos, const LightSetup& light, const ShadowSetup& shadow) {
    p.set("u_viewProjection", viewProjection);
    // The other two kinds take no light or shadow values, so the view-projection is all they get.
    if (kind != ShaderKind::Cake && kind != ShaderKind::Standard) return;
    p.set("u_cameraPos", cameraPos);
    p.set("u_toLight", light.toLight);
    p.set("u_lightColor", light.color);
    p.set("u_ambient", light.ambient);
    p.set("u_specular", light.specular);
    p.set("u_shadowMatrix", shadow.shadowMatrix);
    p.set("u_shadowTexel", Vec2(1.0f / kShadowMapSize));
    p.set("u_normalBias", shadow.normalBias);
    p.set("u_marks", marks);
}

// Sends one item's own values and draws it. The program must be in use with its frame uniforms
// already set for this camera.
void Renderer::Impl::drawItem(const DrawItem& item, ShaderProgram& p, const ShadowSetup& shadow) {
    const Material& m = *item.material;
    const GpuMesh& gpu = *item.gpu;
    p.set("u_model", item.model);
    const bool lit = item.kind == ShaderKind::Cake || item.kind == ShaderKind::Standard;
    if (lit) {
        // The inverse transpose keeps normals perpendicular under uneven scaling: a model
        // stretched by 2 along x scales the normal's x by 0.5.
        p.set("u_normalMatrix", glm::inverseTranspose(glm::mat3(item.model)));
        p.set("u_hasNormals", gpu.hasNormals() ? 1.0f : 0.0f);
        p.set("u_receiveShadow", shadow.on && item.renderer->receiveShadows ? 1.0f : 0.0f);
    }
    switch (item.kind) {
        case ShaderKind::Cake:
            p.set("u_color0", toLinear4(m.getColor("_Color0")));
            p.set("u_color1", toLinear4(m.getColor("_Color1")));
            p.set("u_color2", toLinear4(m.getColor("_Color2")));
            p.set("u_color3", toLinear4(m.getColor("_Color3")));
            p.set("u_color4", toLinear4(m.getColor("_Color4")));
            // Tells the shader whether the material has this colour at all, which the colour value
            // alone can't show.
            p.set("u_showBare", m.hasColor("_BareColor") ? 1.0f : 0.0f);
            p.set("u_bare", toLinear4(m.getColor("_BareColor")));
            p.set("u_gloss", m.getFloat("_Glossiness", 0.6f));
            p.set("u_roughShell", Vec3(m.getFloat("_ShellRadius"), m.getFloat("_ShellTop"), m.getFloat("_RoughGlint")));
            break;
        case ShaderKind::Standard: {
            p.set("u_color", toLinear4(m.getColor("_Color")));
            // The explicit black keeps a material without an emission entry from glowing.
            const Color emission = m.hasColor("_EmissionColor") ? m.getColor("_EmissionColor") : Color(0.0f);
            p.set("u_emission", toLinear(emission));
            p.set("u_gloss", m.getFloat("_Glossiness", 0.4f));
            p.set("u_pattern", m.getFloat("_Pattern"));
            p.set("u_partPatterns", m.getFloat("_PartPatterns"));
            break;
        }
        case ShaderKind::Unlit:
        case ShaderKind::Sprite:
            // These kinds get the colour as stored, without the conversion to linear that the lit
            // kinds use.
            p.set("u_color", m.getColor("_Color"));
            break;
    }
    if (item.kind != ShaderKind::Cake) {
        // Must come before sync(), which may bind the texture to upload it; on the shadow unit
        // that would replace the shadow map.
        glActiveTexture(GL_TEXTURE0 + kMainTextureUnit);
        GLuint texture = m.mainTexture ? GpuTexture::sync(*m.mainTexture, stats) : 0;
        // A missing texture, or one without a GL name, reads as white, so a factor multiplied by
        // it stays unchanged.
        if (!texture) texture = GpuTexture::sync(white, stats);
        glBindTexture(GL_TEXTURE_2D, texture);
    }

    // Zero means both sides are drawn; a material without the entry culls its back faces. The
    // state is set for every item, so nothing carries over from the one before.
    if (m.getFloat("_Cull", 2.0f) == 0.0f) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }

    glBindVertexArray(gpu.vao());
    // Missing channels read constants: a cake without colours is all base colour, the others white.
    if (!gpu.hasColors()) {
        const float c = item.kind == ShaderKind::Cake ? 0.0f : 1.0f;
        // These constants belong to the context and not to the vertex array, so they are set at
        // each draw that lacks the channel. The cake's zero includes alpha.
        glVertexAttrib4f(2, c, c, c, c);
    }
    if (!gpu.hasNormals()) glVertexAttrib3f(1, 0.0f, 1.0f, 0.0f);
    if (!gpu.hasUVs()) glVertexAttrib2f(3, 0.0f, 0.0f);
    glDrawElements(GL_TRIANGLES, gpu.indexCount(), GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
}

// Reads the framebuffer bound at the time, so call it after render() and before anything else is
// bound. Returns null when the renderer isn't ready or the last size was empty.
std::shared_ptr<Texture> Renderer::capture() const {
    const Impl& s = *impl_;
    if (!s.ready || s.width <= 0 || s.height <= 0) return nullptr;
    auto image = std::make_shared<Texture>(s.width, s.height);
    // Rows are written without padding, to match the image's tightly packed pixels.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, image->pixels().data());
    for (Rgba8& p : image->pixels()) p.a = 255;  // what blending left in alpha is not part of the picture
    return image;
}

// Returns false when there is no picture or the file can't be saved.
bool Renderer::screenshot(const std::filesystem::path& file) const {
    const auto image = capture();
    if (!image) {
        Log::error("Screenshot " + file.string() + " skipped: nothing has been rendered");
        return false;
    }
    if (file.has_parent_path()) {
        std::error_code ec;
        // Taking an error code avoids an exception. The code isn't checked, since a folder that
        // couldn't be made shows up as a failed save below.
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    if (!image->savePng(file)) return false;
    Log::info("Screenshot written: " + file.string());
    return true;
}

}  // namespace engine
