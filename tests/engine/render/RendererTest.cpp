#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/Light.h"
#include "engine/render/GlScene.h"

namespace frosting_test {
namespace {

const Color kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1), kYellow(1, 1, 0, 1), kBlack(0, 0, 0, 1);
constexpr int kMid = kSize / 2;

class RendererTest : public GlTest {};

// A context without multisampling, as a driver that refuses it gives.
class PlainContextTest : public GlTest {
protected:
    // Hides the base function of the same name, which the test framework would otherwise call for
    // this suite; closing the App is still left to the inherited TearDownTestSuite.
    static void SetUpTestSuite() {
        AppOptions o;
        o.samples = 0;
        openApp(o);
    }
};

// A slanted green square on black: drawn plainly every pixel is one colour or the other; with edge
// smoothing its edges get in-between shades, while the inside and the background keep their colours.
TEST_F(PlainContextTest, EdgeSmoothingSoftensSlantedEdgesOnly) {
    for (const bool smooth : {false, true}) {
        SCOPED_TRACE(smooth);
        World world;
        addCamera(world, kBlack);
        MeshRenderer* r = addRenderer(world, quad(1.0f, 5.0f), material("Unlit", kGreen));
        // The tilt keeps the edges off the pixel grid, so they cut through pixels at many
        // different coverages; an upright square could line up with the grid and show no
        // in-between shades.
        r->transform()->setLocalRotation(eulerDegrees(Vec3(0.0f, 0.0f, 17.0f)));
        renderer().setSmoothEdgesWithoutSamples(smooth);
        const auto image = draw(world);
        // The setting lives in the renderer the whole suite shares, so it is put back right after
        // the draw, before a check can fail.
        renderer().setSmoothEdgesWithoutSamples(false);
        int between = 0;
        // Pure black and pure green have a green channel of 0 and 255, so only 21 to 234 counts as
        // a blend. The square's sides are about 22 pixels long, some 88 in all, which leaves
        // plenty of room above the 20 asked for.
        for (const Rgba8& p : image->pixels()) between += p.g > 20 && p.g < 235 ? 1 : 0;
        EXPECT_TRUE(near(at(*image, kMid, kMid), kGreen));
        EXPECT_TRUE(near(at(*image, 1, 1), kBlack));
        EXPECT_TRUE(near(at(*image, kSize - 2, kSize - 2), kBlack));
        if (smooth) EXPECT_GT(between, 20);
        else EXPECT_EQ(between, 0);
    }
}

TEST_F(RendererTest, FrontFacesAreClockwiseOnScreenAndCullingCanBeTurnedOff) {
    struct Case {
        const char* name;
        bool reversed;
        bool twoSided;
        bool drawn;
    };
    // The last two cases draw the same reversed quad and differ only in _Cull, so the empty
    // picture of the second must come from culling and not from a broken mesh.
    const Case cases[] = {
        {"clockwise", false, false, true},
        {"counter-clockwise is a back face", true, false, false},
        {"back face with _Cull 0", true, true, true},
    };
    for (const Case& c : cases) {
        World world;
        addCamera(world, kBlack);
        auto mat = material("Unlit", kGreen);
        if (c.twoSided) mat->setFloat("_Cull", 0.0f);
        addRenderer(world, quad(1.0f, 5.0f, c.reversed), mat);
        const auto image = draw(world);
        EXPECT_TRUE(near(at(*image, kMid, kMid), c.drawn ? kGreen : kBlack)) << c.name;
    }
}

TEST_F(RendererTest, PreviewCameraDrawsOnlyItsLayerInItsCornerAfterTheMainCamera) {
    for (const bool previewFirst : {false, true}) {
        World world;
        Camera* main = addCamera(world, kRed);
        // The complement takes out a single layer and keeps every other one, so the main camera
        // still sees Default.
        main->cullingMask = ~Layers::getMask("SecondaryOnly");
        Camera* preview = addCamera(world, kBlue);
        // The main camera keeps its default depth, which has to lie between -1 and 1 for both
        // orders to be tried.
        preview->depth = previewFirst ? -1 : 1;
        // Half the picture from its middle on: columns and rows 32 to 63, with the centre at 48,
        // 48. In this half-sized view the yellow quad reaches only about 5.5 pixels from there, so
        // 61, 61 shows the clear colour.
        preview->viewport = Vec4(0.5f, 0.5f, 0.5f, 0.5f);
        preview->cullingMask = Layers::getMask("SecondaryOnly");
        // Both at the same place: only the culling masks tell them apart.
        addRenderer(world, quad(1.0f, 5.0f), material("Unlit", kGreen), "Default");
        addRenderer(world, quad(1.0f, 5.0f), material("Unlit", kYellow), "SecondaryOnly");

        const auto image = draw(world);
        // The green quad covers columns and rows 21 to 43 or so: 28, 28 lies inside it and 4, 4
        // outside. Position 28, 40 is inside it too, but left of column 32, where the preview
        // begins.
        EXPECT_TRUE(near(at(*image, 4, 4), kRed));
        EXPECT_TRUE(near(at(*image, 28, 28), kGreen)) << "main camera shows its layer only";
        if (!previewFirst) {
            EXPECT_TRUE(near(at(*image, 48, 48), kYellow)) << "preview at the centre of its viewport";
            EXPECT_TRUE(near(at(*image, 61, 61), kBlue)) << "preview clears only its rectangle";
            EXPECT_TRUE(near(at(*image, 28, 40), kGreen)) << "left of the corner stays the main view";
        } else {
            // The main camera clears the whole picture after the preview was drawn, and 48, 48 is
            // 16 pixels from the centre, beyond the green quad, so only the red clear colour is
            // left.
            EXPECT_TRUE(near(at(*image, 48, 48), kRed)) << "a camera of lower depth is drawn over";
        }
    }
}

TEST_F(RendererTest, CameraClearingDepthOnlyDrawsOverTheEarlierPicture) {
    World world;
    Camera* first = addCamera(world, kRed);
    first->cullingMask = Layers::getMask("Default");
    Camera* second = addCamera(world, kBlue);
    second->depth = 1;
    // Only the colour is kept; depth is still cleared. With the first camera's depth left in
    // place, the yellow quad at z 10 would lose against the green one at z 5.
    second->clearColorBuffer = false;
    second->cullingMask = Layers::getMask("Tool");
    addRenderer(world, quad(1.0f, 5.0f), material("Unlit", kGreen), "Default");
    addRenderer(world, quad(0.5f, 10.0f), material("Unlit", kYellow), "Tool");  // farther, yet on top

    const auto image = draw(world);
    // Red in the corner shows that the blue clear colour was not used. At z 10 the yellow quad
    // reaches under 3 pixels from the centre, so column 25, 7 pixels away, still shows the green
    // quad.
    EXPECT_TRUE(near(at(*image, 2, 2), kRed));
    EXPECT_TRUE(near(at(*image, kMid, kMid), kYellow));
    EXPECT_TRUE(near(at(*image, 25, kMid), kGreen));
}

TEST_F(RendererTest, TransparentDrawsAfterOpaqueAndBackToFront) {
    World world;
    addCamera(world, kBlack);
    // Created in the wrong order on purpose: near first, opaque last.
    addRenderer(world, quad(1.0f, 4.0f), material("Unlit", Color(1, 0, 0, 0.5f), 3000));
    addRenderer(world, quad(1.0f, 6.0f), material("Unlit", Color(0, 0, 1, 0.5f), 3000));
    addRenderer(world, quad(1.5f, 8.0f), material("Unlit", Color(1, 1, 1, 1)));

    // Blue at half strength over white gives (0.5, 0.5, 1), and red over that gives (0.75, 0.25,
    // 0.5). In creation order, with red before blue, the result would be (0.5, 0.25, 0.75), so the
    // centre pixel alone tells the two orders apart.
    const auto image = draw(world);
    // white, then blue over it, then red over both
    EXPECT_TRUE(near(at(*image, kMid, kMid), Color(0.75f, 0.25f, 0.5f, 1), 4));
}

TEST_F(RendererTest, OnlyChangedChannelsTravelAndBuffersAreShared) {
    World world;
    addCamera(world, kBlack);
    auto mesh = quad(1.0f, 5.0f);
    auto mat = material("Sprite", Color(1.0f));  // unlit and tinted by vertex colour
    addRenderer(world, mesh, mat);
    addRenderer(world, mesh, mat);  // same mesh twice: one set of buffers

    draw(world);
    EXPECT_EQ(renderer().stats().bufferUploads, 3);  // positions, normals, indices
    // 48 bytes of positions, 48 of normals and 24 of indices make 120; a second set of buffers for
    // the second renderer would double both counters.
    EXPECT_EQ(renderer().stats().uploadedBytes, 4 * 12u + 4 * 12u + 6 * 4u);

    auto image = draw(world);
    EXPECT_EQ(renderer().stats().bufferUploads, 0) << "nothing changed";
    EXPECT_TRUE(near(at(*image, kMid, kMid), Color(1.0f)));

    // The mesh had no colours until now, so this also covers a channel that is first filled after
    // the mesh was drawn. Only the colour flag is set, and so only that one buffer may travel.
    mesh->colors.assign(4, Color(0, 1, 0, 1));
    mesh->markChanged(MeshColors);
    image = draw(world);
    EXPECT_EQ(renderer().stats().bufferUploads, 1);
    EXPECT_EQ(renderer().stats().uploadedBytes, 4 * sizeof(Color));
    EXPECT_TRUE(near(at(*image, kMid, kMid), kGreen));

    // The quad now spans x 1 to 3, from about column 43 to beyond the picture's edge: column 46
    // lies inside it, and column 26, which it covered before, is empty.
    for (Vec3& v : mesh->vertices) v.x += 2.0f;
    mesh->markChanged(MeshPositions);
    image = draw(world);
    EXPECT_EQ(renderer().stats().bufferUploads, 1);
    EXPECT_TRUE(near(at(*image, kMid - 6, kMid), kBlack)) << "the quad moved right";
    EXPECT_TRUE(near(at(*image, kMid + 14, kMid), kGreen));
}

// A quad that may wait, made heavy by vertices no triangle uses: it needs several frames' budget.
std::shared_ptr<Mesh> heavyQuad(float halfSize, float z, std::size_t padding) {
    auto mesh = quad(halfSize, z);
    // The extra vertices sit at the quad's centre, so they add bytes without changing its bounds.
    // Normals grow by the same number to stay one per vertex, and the indices still name only the
    // first four.
    mesh->vertices.resize(4 + padding, Vec3(0.0f, 0.0f, z));
    mesh->normals.resize(4 + padding, Vec3(0.0f, 0.0f, -1.0f));
    mesh->markChanged(MeshAll);
    mesh->uploadMayWait = true;
    return mesh;
}

std::size_t bytesOf(const Mesh& m) {
    // Counts positions, normals and indices only, the channels these meshes fill; a mesh with
    // colours would come out too small.
    return m.vertices.size() * sizeof(Vec3) + m.normals.size() * sizeof(Vec3) + m.indices.size() * sizeof(std::uint32_t);
}

// Meshes that must show at once do; a mesh that may wait travels within the frame's budget, is not
// drawn half there, and is drawn from the frame after `arrived` first says so.
TEST_F(RendererTest, AMeshThatMayWaitArrivesInSlicesWithinTheBudgetAndShowsOnlyWhole) {
    World world;
    addCamera(world, kBlack);
    auto waiting = heavyQuad(1.0f, 5.0f, 20000);
    addRenderer(world, waiting, material("Unlit", kGreen));
    addRenderer(world, quad(0.3f, 4.0f), material("Unlit", kYellow));
    // The division rounds down and the one added is the last, partly filled slice: 2.5 budgets of
    // data would take three frames.
    const std::size_t frames = bytesOf(*waiting) / Renderer::kUploadBudgetBytes + 1;

    std::size_t sent = 0;
    int frame = 0;
    bool arrived = false;
    for (; frame < 30 && !arrived; ++frame) {
        // Asked before the draw, because its answer holds for the frame about to be drawn: true
        // here means that this draw must show the green quad. Asked afterwards, it could already
        // be true for a picture without it.
        arrived = GpuMesh::arrived(*waiting);
        const auto image = draw(world);
        SCOPED_TRACE(frame);
        EXPECT_TRUE(near(at(*image, kMid, kMid), kYellow)) << "drawn in its first frame";
        // 8 pixels out both ways lies inside the green quad, which reaches 11, and outside the
        // yellow one, which reaches about 4, so this pixel tells only about the waiting mesh.
        EXPECT_TRUE(near(at(*image, kMid + 8, kMid + 8), arrived ? kGreen : kBlack));
        EXPECT_LE(renderer().stats().uploadedBytes, Renderer::kUploadBudgetBytes);
        sent += renderer().stats().uploadedBytes;
    }
    EXPECT_TRUE(arrived);
    // The round that finds the mesh arrived is counted as well, hence one more than the sending
    // frames. It sends nothing, which the next check reads from the counters of that last draw.
    EXPECT_EQ(frame, static_cast<int>(frames) + 1) << "the budget spent in full, then one frame to take over";
    EXPECT_EQ(renderer().stats().uploadedBytes, 0u) << "sent once";
    // The sum also holds the 120 bytes of the small yellow quad, which the 1024 spare bytes cover;
    // sending the big mesh twice would go far beyond them.
    EXPECT_LT(sent, bytesOf(*waiting) + 1024) << "each byte sent once";
}

// Marked ranges travel alone, a block of vertices at a time; a mesh grown past its buffer keeps on the
// GPU what it had there and sends only what is new; a whole mark still sends the whole channel.
TEST_F(RendererTest, MarkedRangesSendOnlyTheirBlocksAndGrowingKeepsWhatWasSent) {
    World world;
    addCamera(world, kBlack);
    auto mesh = heavyQuad(1.0f, 5.0f, 1020);  // 1024 vertices: whole blocks
    mesh->uploadMayWait = false;
    addRenderer(world, mesh, material("Unlit", kGreen));
    draw(world);
    const std::size_t block = Mesh::kChangeBlock * sizeof(Vec3);

    mesh->vertices[700].x = 1.0f;  // a vertex no triangle uses
    mesh->markChanged(MeshPositions, 700, 1);
    draw(world);
    EXPECT_EQ(renderer().stats().uploadedBytes, block);

    for (int i = 0; i < 4; ++i) mesh->vertices[i].x += 2.0f;
    mesh->markChanged(MeshPositions, 0, 2);
    mesh->markChanged(MeshPositions, 2, 2);
    auto image = draw(world);
    EXPECT_EQ(renderer().stats().uploadedBytes, block) << "two marks in one block";
    EXPECT_TRUE(near(at(*image, kMid - 6, kMid), kBlack)) << "the quad moved right";
    EXPECT_TRUE(near(at(*image, kMid + 14, kMid), kGreen));

    const std::size_t before = mesh->vertices.size(), added = 3000;
    mesh->vertices.resize(before + added, Vec3(0.0f, 0.0f, 5.0f));
    mesh->normals.resize(before + added, Vec3(0.0f, 0.0f, -1.0f));
    mesh->markChanged(MeshPositions | MeshNormals, before, added);
    image = draw(world);
    EXPECT_EQ(renderer().stats().uploadedBytes, 2 * added * sizeof(Vec3));
    EXPECT_TRUE(near(at(*image, kMid + 14, kMid), kGreen)) << "what was sent before survived the growth";
    EXPECT_TRUE(near(at(*image, kMid - 6, kMid), kBlack));

    mesh->markChanged(MeshPositions, 5, 1);
    mesh->markChanged(MeshPositions);
    draw(world);
    EXPECT_EQ(renderer().stats().uploadedBytes, mesh->vertices.size() * sizeof(Vec3));
}

// A texture edit that says where it fell sends that rectangle alone, taken from its place in the image.
TEST_F(RendererTest, ATextureRectangleEditSendsOnlyThatRectangle) {
    World world;
    addCamera(world, kBlack);
    auto mesh = quad(1.0f, 5.0f);
    mesh->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    mesh->markChanged(MeshUVs);
    auto mat = material("Unlit", Color(1.0f));
    auto texture = std::make_shared<Texture>(16, 16, Color(1.0f));
    texture->linearFilter = false;
    mat->mainTexture = texture;
    addRenderer(world, mesh, mat);
    draw(world);

    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x) texture->setPixel(x, y, kRed);
    texture->applyRect({8, 0, 8, 16});
    const auto image = draw(world);
    EXPECT_EQ(renderer().stats().uploadedBytes, 8u * 16u * sizeof(Rgba8));
    const bool leftRed = near(at(*image, kMid + 8, kMid), kRed), rightRed = near(at(*image, kMid - 8, kMid), kRed);
    EXPECT_NE(leftRed, rightRed) << "one half red, from the rectangle's own pixels";
    EXPECT_TRUE(near(at(*image, leftRed ? kMid - 8 : kMid + 8, kMid), Color(1.0f)));
}

// A renderer not shown yet sends its mesh and its picture in the frame its object appears, so that
// the frame that shows it sends nothing.
TEST_F(RendererTest, WhatIsNotShownYetGoesUpWhenItAppears) {
    World world;
    addCamera(world, kBlack);
    draw(world);
    auto mesh = quad(1.0f, 5.0f);
    mesh->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    auto mat = material("Unlit", Color(1.0f));
    mat->mainTexture = std::make_shared<Texture>(64, 64, kRed);
    MeshRenderer* later = addRenderer(world, mesh, mat);
    later->gameObject()->setActive(false);
    draw(world);
    EXPECT_GE(renderer().stats().uploadedBytes, 64u * 64u * sizeof(Rgba8));

    later->gameObject()->setActive(true);
    const auto image = draw(world);
    EXPECT_EQ(renderer().stats().uploadedBytes, 0u);
    EXPECT_TRUE(near(at(*image, kMid, kMid), kRed));
}

// An edited waiting mesh keeps showing its last whole copy until the edited one is all there; edited
// again on the way, it starts over and never shows the copy in between.
TEST_F(RendererTest, AnEditedMeshThatMayWaitShowsItsOldCopyUntilTheNewOneArrives) {
    World world;
    addCamera(world, kBlack);
    auto mesh = heavyQuad(0.6f, 5.0f, 12000);
    addRenderer(world, mesh, material("Unlit", kGreen));
    auto moveTo = [&](float x) {
        const auto fresh = quad(0.6f, 5.0f);
        // Starts from fresh corners each time, so moves are measured from the centre and do not
        // add up: after 1.2 and then -1.2 the quad is at -1.2, not back at 0.
        for (int i = 0; i < 4; ++i) mesh->vertices[i] = fresh->vertices[i] + Vec3(x, 0, 0);
        mesh->markChanged(MeshPositions);
    };
    for (int k = 0; k < 10 && !GpuMesh::arrived(*mesh); ++k) draw(world);
    // Stops the test here if the first copy never came, since without a whole old copy there is
    // nothing to keep showing.
    ASSERT_TRUE(GpuMesh::arrived(*mesh));
    // The quad reaches about 6.6 pixels from its own centre and a move of 1.2 shifts it by about
    // 13. The three places therefore do not overlap, and each sampled column belongs to one copy
    // alone.
    const int left = kMid + 12, middle = kMid, right = kMid - 12;  // x grows to the picture's left
    EXPECT_TRUE(near(at(*draw(world), middle, kMid), kGreen));

    moveTo(1.2f);
    // One frame between the two edits lets the first edit start on its way, so that the second one
    // interrupts it.
    draw(world);
    moveTo(-1.2f);
    bool arrived = false;
    for (int k = 0; k < 10 && !arrived; ++k) {
        arrived = GpuMesh::arrived(*mesh);
        const auto image = draw(world);
        SCOPED_TRACE(k);
        // In every frame exactly one copy shows: the old one at the centre until arrival, the
        // newest one afterwards. A black pixel in both places would mean a gap between the copies.
        EXPECT_TRUE(near(at(*image, middle, kMid), arrived ? kBlack : kGreen));
        EXPECT_TRUE(near(at(*image, left, kMid), kBlack)) << "the copy in between never shows";
        EXPECT_TRUE(near(at(*image, right, kMid), arrived ? kGreen : kBlack));
    }
    EXPECT_TRUE(arrived);
}

// However much the frame sent at once, waiting meshes get a little every frame and so always arrive.
TEST_F(RendererTest, AFrameOverItsBudgetStillSendsASliceOfWhatMayWait) {
    World world;
    addCamera(world, kBlack);
    auto busy = heavyQuad(0.2f, 5.0f, 4000);  // edited every frame: 94 KB at once
    busy->uploadMayWait = false;
    addRenderer(world, busy, material("Unlit", kYellow));
    auto waiting = heavyQuad(1.0f, 6.0f, 100);
    addRenderer(world, waiting, material("Unlit", kGreen));
    // The waiting mesh has 104 vertices, so 104 * 24 bytes plus 24 for its indices, 2520 in all,
    // to be sent in slices of the least size.
    const std::size_t frames = bytesOf(*waiting) / Renderer::kLeastUploadSliceBytes + 1;
    int frame = 0;
    for (; frame < 20 && !GpuMesh::arrived(*waiting); ++frame) {
        // Marking alone makes the renderer send both channels again, even though no value has
        // changed.
        busy->markChanged(MeshPositions | MeshNormals);
        draw(world);
        // Two channels of 4004 vertices at 12 bytes each are 96096 bytes; the first frame adds the
        // six indices, 24 bytes, which are not marked again later.
        const std::size_t atOnce = 2 * 4004 * sizeof(Vec3) + (frame == 0 ? 6 * sizeof(std::uint32_t) : 0);
        EXPECT_LE(renderer().stats().uploadedBytes, atOnce + Renderer::kLeastUploadSliceBytes) << frame;
    }
    // Here the loop asks for arrival in its condition and leaves before another draw, so frame
    // counts the sending frames alone, without an extra one for taking over.
    EXPECT_EQ(frame, static_cast<int>(frames));
    EXPECT_TRUE(near(at(*draw(world), kMid + 8, kMid), kGreen));
}

TEST_F(RendererTest, ArraysResizedWithoutMarkingAreStillSentAndNeverReadPastTheEnd) {
    World world;
    addCamera(world, kBlack);
    auto mesh = quad(1.0f, 5.0f);
    mesh->colors.assign(4, Color(1, 0, 0, 1));
    mesh->markChanged(MeshColors);
    addRenderer(world, mesh, material("Sprite", Color(1.0f)));
    draw(world);

    // Grown to two quads, nobody called markChanged; the colours no longer match the vertex count.
    const auto other = quad(0.4f, 4.0f);
    // The added quad lies nearer and to the side, at about columns 47 to 58, clear of the first
    // quad, which ends near column 43. Its indices are raised by 4 because its vertices follow the
    // first four.
    for (const Vec3& v : other->vertices) mesh->vertices.push_back(v + Vec3(1.5f, 0, 0));
    for (std::uint32_t i : other->indices) mesh->indices.push_back(i + 4);
    const auto image = draw(world);
    EXPECT_EQ(renderer().stats().drawCalls, 1);
    // The old colours are red and there are 4 of them for 8 vertices. White shows that the whole
    // channel was left out; using it for the first four vertices would still give red here.
    EXPECT_TRUE(near(at(*image, kMid, kMid), Color(1.0f))) << "stale colours are dropped, not read";
    EXPECT_TRUE(near(at(*image, kMid + 18, kMid), Color(1.0f))) << "the new vertices were sent";
}

TEST_F(RendererTest, OnlyWhatTheCameraCanSeeIsDrawn) {
    World world;
    addCamera(world, kBlack);
    addRenderer(world, quad(0.5f, -5.0f), material("Unlit", kGreen));                          // behind
    addRenderer(world, quad(0.5f, 500.0f), material("Unlit", kGreen));                         // past the far plane
    addRenderer(world, quad(0.5f, 5.0f), material("Unlit", kGreen))->transform()->setPosition(Vec3(40, 0, 0));  // aside
    MeshRenderer* edge = addRenderer(world, quad(1.0f, 5.0f), material("Unlit", kYellow));
    // The quad spans x 2.5 to 4.5 and the view ends at 2.89 at this depth. Its centre is outside,
    // so a check of the centre alone would drop it, yet it fills the picture from about column 60
    // on.
    edge->transform()->setPosition(Vec3(3.5f, 0, 0));  // its left edge just inside the view
    const auto image = draw(world);
    // Exactly one call: the three green quads have to be dropped before drawing, as clipping by
    // the GPU would give the same picture with four calls.
    EXPECT_EQ(renderer().stats().drawCalls, 1);
    EXPECT_TRUE(near(at(*image, kSize - 2, kMid), kYellow)) << "a box partly in view is drawn";
}

TEST_F(RendererTest, MeshWithIndexOutOfRangeIsSkipped) {
    World world;
    addCamera(world, kBlack);
    auto mesh = quad(1.0f, 5.0f);
    // Four vertices allow the indices 0 to 3. The 9 has to stop the whole mesh from being drawn,
    // while the next renderer goes on as usual.
    mesh->indices = {0, 1, 9};
    mesh->markChanged(MeshIndices);
    addRenderer(world, mesh, material("Unlit", kGreen));
    addRenderer(world, quad(0.2f, 5.0f), material("Unlit", kYellow));
    const auto image = draw(world);
    EXPECT_EQ(renderer().stats().drawCalls, 1);
    EXPECT_TRUE(near(at(*image, kMid, kMid), kYellow));
    EXPECT_TRUE(near(at(*image, 24, 24), kBlack));
}

// With no light the lit shaders show the ambient term only: for a face turned towards the camera
// that is 0.86 of the colour in linear light, through the shader's soft shoulder. On an evenly
// painted face the leading cream takes the whole cream share (creams tied for the lead share it).
Color cakeExpected(const std::array<Color, 5>& creams, Vec4 weights) {
    float total = std::min(weights.x + weights.y + weights.z + weights.w, 1.0f);
    const float lead = std::max(std::max(weights.x, weights.y), std::max(weights.z, weights.w));
    int leaders = 0;
    for (int i = 0; i < 4; ++i) leaders += weights[i] == lead;
    for (int i = 0; i < 4; ++i) weights[i] = weights[i] == lead && lead > 0.0f ? total / leaders : 0.0f;
    Vec3 linear = glm::pow(Vec3(creams[0]), Vec3(2.2f)) * (1.0f - total);
    for (int i = 0; i < 4; ++i) linear += glm::pow(Vec3(creams[i + 1]), Vec3(2.2f)) * weights[i];
    Vec3 c = linear * 0.86f;
    const Vec3 over = glm::max(c - 0.8f, Vec3(0.0f));
    c = glm::min(c, Vec3(0.8f)) + 0.2f * (1.0f - glm::exp(-over / 0.2f));
    return Color(glm::pow(c, Vec3(1.0f / 2.2f)), 1.0f);
}

TEST_F(RendererTest, CakeMixesCreamIByVertexChannelI) {
    const std::array<Color, 5> creams = {kRed, kGreen, kBlue, Color(1, 0, 1, 1), Color(0, 1, 1, 1)};
    const Vec4 cases[] = {
        {0, 0, 0, 0},       // base colour only
        {1, 0, 0, 0},       // r: cream 1
        {0, 1, 0, 0},       // g: cream 2
        {0, 0, 1, 0},       // b: cream 3
        {0, 0, 0, 1},       // a: cream 4
        {0.5f, 0, 0, 0},    // half base, half cream 1
        {1, 1, 0, 0},       // more than 1 in all: shared evenly
        {0.25f, 0, 0, 0.5f},  // the leading cream shows, as much of it as there is cream
        {0.6f, 0.3f, 0.3f, 0},
    };
    for (const Vec4& w : cases) {
        World world;
        addCamera(world, kBlack);
        auto mesh = quad(1.0f, 5.0f);
        mesh->colors.assign(4, Color(w.x, w.y, w.z, w.w));
        mesh->markChanged(MeshColors);
        auto mat = material("Cake", Color(1.0f));
        for (int i = 0; i < 5; ++i) mat->setColor("_Color" + std::to_string(i), creams[i]);
        addRenderer(world, mesh, mat);
        const auto image = draw(world);
        EXPECT_TRUE(near(at(*image, kMid, kMid), cakeExpected(creams, w), 10))
            << "weights " << w.x << " " << w.y << " " << w.z << " " << w.w;
    }
}

// Two creams painted on either half of a face meet in a line a pixel or two wide, wherever the
// triangles run: a few pixels off it each side looks as the face painted all in that cream.
TEST_F(RendererTest, CakeCreamsMeetInASharpSeamAcrossTheTriangles) {
    auto paint = [&](Color left, Color right) {
        World world;
        addCamera(world, kBlack);
        auto mesh = quad(1.0f, 2.0f);  // vertices 0, 1 on the left, 2, 3 on the right
        mesh->colors = {left, left, right, right};
        mesh->markChanged(MeshColors);
        auto mat = material("Cake", Color(1.0f));
        mat->setColor("_Color0", kBlue);
        mat->setColor("_Color1", kRed);
        mat->setColor("_Color2", kGreen);
        addRenderer(world, mesh, mat);
        return draw(world);
    };
    const Color cream1(1, 0, 0, 0), cream2(0, 1, 0, 0);
    const auto seam = paint(cream1, cream2);
    const auto all1 = paint(cream1, cream1);
    const auto all2 = paint(cream2, cream2);
    for (int y : {kMid - 12, kMid, kMid + 12}) {
        const Rgba8 a = at(*all1, kMid - 3, y), b = at(*all2, kMid + 2, y);
        EXPECT_TRUE(near(at(*seam, kMid - 3, y), Color(a.r / 255.0f, a.g / 255.0f, a.b / 255.0f, 1), 2)) << "row " << y;
        EXPECT_TRUE(near(at(*seam, kMid + 2, y), Color(b.r / 255.0f, b.g / 255.0f, b.b / 255.0f, 1), 2)) << "row " << y;
    }
}

TEST_F(RendererTest, CakeWithoutVertexColoursShowsTheBaseColour) {
    World world;
    addCamera(world, kBlack);
    auto mat = material("Cake", Color(1.0f));
    mat->setColor("_Color0", kBlue);
    // Red would show up if absent vertex colours were read as full weights; they have to count as
    // zeros.
    mat->setColor("_Color1", kRed);
    addRenderer(world, quad(1.0f, 5.0f), mat);
    const auto image = draw(world);
    EXPECT_TRUE(near(at(*image, kMid, kMid), cakeExpected({kBlue, kRed, kRed, kRed, kRed}, Vec4(0)), 10));
}

// The colour aid: with the world's "_ColourAid" on, cream i carries pattern i, and so do a strand
// material with "_Pattern" i + 1 and the part i of a scored sponge; off, all are plain.
TEST_F(RendererTest, ColourAidMarksEachCreamWithItsOwnPatternOnlyWhileOn) {
    const Color cream(0.9f, 0.8f, 0.6f, 1);
    // Which pixels the marks darken: of a cream, a strand, or a scored sponge whose texture's alpha
    // names the part, 1 - (part + 1) / 8.
    enum Kind { Cream, Strand, Sponge };
    auto marks = [&](bool aid, int channel, Kind kind) {
        World world;
        world.setShaderGlobal("_ColourAid", aid ? 1.0f : 0.0f);
        addCamera(world, kBlack);
        auto mesh = quad(0.4f, 0.6f);  // a pattern cell about 10 pixels across, as on a small phone
        std::shared_ptr<Material> mat;
        if (kind == Strand) {
            mat = material("Standard", cream);
            mat->setFloat("_Pattern", static_cast<float>(channel + 1));
        } else if (kind == Sponge) {
            mat = material("Standard", cream);
            mat->setFloat("_PartPatterns", 1.0f);
            mat->mainTexture = std::make_shared<Texture>(4, 4, Color(1, 1, 1, 1.0f - (channel + 1) / 8.0f));
        } else {
            Vec4 w(0.0f);
            w[channel] = 1.0f;
            mesh->colors.assign(4, Color(w));
            mesh->markChanged(MeshColors);
            mat = material("Cake", Color(1.0f));
            for (int i = 1; i <= 4; ++i) mat->setColor("_Color" + std::to_string(i), cream);
        }
        addRenderer(world, mesh, mat);
        const auto image = draw(world);
        int brightest = 0;
        for (const Rgba8& p : image->pixels()) brightest = std::max(brightest, int(p.r));
        std::vector<bool> dark;
        // The sponge's marks are fainter than the cream's.
        const float threshold = kind == Sponge ? 0.95f : 0.8f;
        for (const Rgba8& p : image->pixels()) dark.push_back(p.r < brightest * threshold);
        return dark;
    };
    auto count = [](const std::vector<bool>& v) { return std::count(v.begin(), v.end(), true); };
    auto differing = [](const std::vector<bool>& a, const std::vector<bool>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    };
    const int pixels = kSize * kSize;
    std::vector<std::vector<bool>> patterns, sponges;
    for (int k = 0; k < 4; ++k) {
        for (Kind kind : {Cream, Strand, Sponge}) EXPECT_EQ(count(marks(false, k, kind)), 0) << kind << " " << k << " plain with the aid off";
        patterns.push_back(marks(true, k, Cream));
        EXPECT_GT(count(patterns[k]), pixels / 25) << "pattern " << k;
        EXPECT_LT(count(patterns[k]), pixels * 3 / 4) << "pattern " << k;
        EXPECT_LT(differing(patterns[k], marks(true, k, Strand)), pixels / 50) << "strand " << k << " as its cream";
        sponges.push_back(marks(true, k, Sponge));
    }
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) EXPECT_GT(differing(patterns[a], patterns[b]), pixels / 10) << a << " vs " << b;
        // A sponge part's faint marks are its own cream's pattern, not another's.
        EXPECT_GT(count(sponges[a]), pixels / 50) << "sponge part " << a;
        for (int b = 0; b < 4; ++b) {
            if (b == a) continue;
            EXPECT_LT(differing(sponges[a], patterns[a]), differing(sponges[a], patterns[b]))
                << "sponge part " << a << " vs cream " << b;
        }
    }
}

TEST_F(RendererTest, GradientBackgroundRunsFromBottomToTop) {
    World world;
    Camera* c = addCamera(world, kBlack);
    c->backgroundGradient = true;
    c->gradientTop = Color(1.0f, 0.8f, 0.6f, 1);
    c->gradientBottom = Color(0.2f, 0.3f, 0.4f, 1);
    const auto image = draw(world);
    // The last row is the top of the picture and row 0 its bottom, so this also fixes which way up
    // a captured picture is.
    EXPECT_TRUE(near(at(*image, kMid, kSize - 1), c->gradientTop, 8));
    EXPECT_TRUE(near(at(*image, kMid, 0), c->gradientBottom, 6));
    const Rgba8 middle = at(*image, kMid, kMid);
    // The ends have a red of 255 and 51. The wide bounds, about 77 to 229, only ask for a mix of
    // the two and leave the kind of blending open.
    EXPECT_GT(middle.r, 0.3f * 255);
    EXPECT_LT(middle.r, 0.9f * 255);
}

// A light from up and to the left throws the shadow of a small raised quad onto a white board to
// the right of the caster, seen from straight above.
TEST_F(RendererTest, ShadowFallsOnlyFromCastersOntoReceivers) {
    struct Case {
        const char* name;
        bool lightShadows, cast, receive, shadowed;
    };
    const Case cases[] = {
        {"caster over receiver", true, true, true, true},
        {"caster that does not cast", true, false, true, false},
        {"board that does not receive", true, true, false, false},
        {"light without shadows", false, true, true, false},
    };
    for (const Case& c : cases) {
        World world;
        Camera* camera = addCamera(world, kBlack, Vec3(0.0f, 6.0f, 0.0f));
        camera->transform()->setRotation(lookRotation(Vec3(0.0f, -1.0f, 0.0f)));
        GameObject* lightObject = world.createObject("Light");
        // The light falls one unit to the right for each unit down, so the caster at height 1
        // throws its shadow from x 0 to x 1, covering about 0.65 to 1.35 on the board.
        lightObject->transform()->setRotation(lookRotation(glm::normalize(Vec3(1.0f, -1.0f, 0.0f))));
        auto* light = lightObject->addComponent<Light>();
        light->shadows = c.lightShadows;
        light->specular = 0.0f;  // a flat board is then evenly lit, but for the shadow

        auto flat = [](float half, float y) {
            auto m = std::make_shared<Mesh>();
            m->vertices = {{-half, y, -half}, {-half, y, half}, {half, y, half}, {half, y, -half}};
            m->indices = {0, 1, 3, 3, 1, 2};
            m->recalculateNormals();
            // Turns the winding if the computed normal points down, so that the face looks up at
            // the camera and the light; the normals then have to be computed again for the new
            // order.
            if (m->normals[0].y < 0) m->indices = {0, 3, 1, 3, 2, 1};
            m->recalculateNormals();
            return m;
        };
        MeshRenderer* board = addRenderer(world, flat(3.0f, 0.0f), material("Standard", Color(1.0f)));
        board->receiveShadows = c.receive;
        MeshRenderer* caster = addRenderer(world, flat(0.35f, 1.0f), material("Standard", Color(1.0f)));
        caster->castShadows = c.cast;

        const auto image = draw(world);
        // The two points lie equally far from the centre, one in the shadow and one not, so
        // without a shadow they should be equally bright. The caster itself hides the board only
        // to about x 0.42 and covers neither.
        const Vec3 inShadow = camera->worldToScreenPoint(Vec3(1.0f, 0.0f, 0.0f));
        const Vec3 mirrored = camera->worldToScreenPoint(Vec3(-1.0f, 0.0f, 0.0f));
        ASSERT_GT(inShadow.x, mirrored.x) << "world +X is to the right seen from above";
        const int shade = at(*image, int(inShadow.x), int(inShadow.y)).g;
        const int lit = at(*image, int(mirrored.x), int(mirrored.y)).g;
        if (c.shadowed)
            EXPECT_LT(shade, lit - 30) << c.name;
        else
            EXPECT_NEAR(shade, lit, 3) << c.name;
    }
}

TEST_F(RendererTest, UnknownShaderIsDrawnAsStandardWithOneWarning) {
    // Capturing starts before the first draw, and two frames are drawn, so a warning repeated in
    // each frame would be counted twice.
    Log::Capture log;
    World world;
    addCamera(world, kBlack);
    addRenderer(world, quad(1.0f, 5.0f), material("Glitter", kGreen));
    draw(world);
    const auto image = draw(world);
    EXPECT_EQ(log.countContaining("Unknown shader \"Glitter\""), 1);
    EXPECT_GT(at(*image, kMid, kMid).g, 100);
}

TEST_F(RendererTest, ScreenshotWritesThePictureAsPng) {
    World world;
    Camera* c = addCamera(world, kBlack);
    c->viewport = Vec4(0.0f, 0.0f, 0.5f, 1.0f);
    addCamera(world, kBlue)->viewport = Vec4(0.5f, 0.0f, 0.5f, 1.0f);
    draw(world);
    const auto file = std::filesystem::path(::testing::TempDir()) / "frosting_shot" / "shot.png";
    // Removes the picture of an earlier run, so that the file loaded below can only come from this
    // screenshot.
    std::filesystem::remove(file);
    ASSERT_TRUE(renderer().screenshot(file));
    const auto png = Texture::loadPng(file);
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width(), kSize);
    // The left half is black and the right half blue, so a mirrored file would swap these two
    // pixels. Both are in the same row: up and down are not checked here.
    EXPECT_TRUE(near(at(*png, 2, 2), kBlack));
    EXPECT_TRUE(near(at(*png, kSize - 3, 2), kBlue)) << "left stays left";
}

// Meshes outlive GL contexts (a second window, a test after another): their cached names are dropped.
TEST(RendererContextTest, MeshDrawnUnderAnEarlierContextIsSentAgain) {
    // Mesh and material are made outside the loop and keep what they remember of the first
    // context. App and World are made anew in each round, and the World, declared later, goes
    // before its App.
    auto mesh = quad(1.0f, 5.0f);
    auto mat = material("Unlit", kGreen);
    mat->mainTexture = std::make_shared<Texture>(2, 2, Color(1.0f));
    for (int round = 0; round < 2; ++round) {
        AppOptions o;
        o.mode = AppMode::Offscreen;
        o.width = o.height = kSize;
        App app(o);
        ASSERT_TRUE(app.open());
        World world;
        addCamera(world, kBlack);
        addRenderer(world, mesh, mat);
        app.renderer()->render(world, kSize, kSize);
        // The second round has to send all three buffers and the texture again although nothing
        // was marked as changed; 0 would mean that names from the closed context were still in
        // use.
        EXPECT_EQ(app.renderer()->stats().bufferUploads, 3) << "round " << round;
        EXPECT_EQ(app.renderer()->stats().textureUploads, 1) << "round " << round;
        const auto image = app.renderer()->capture();
        EXPECT_TRUE(near(image->pixels()[kMid * kSize + kMid], kGreen)) << "round " << round;
    }
}

}  // namespace
}  // namespace frosting_test

namespace frosting_test {
namespace {

// Phones run GLES 3.0: the same sources, another version line. Every program is built and drawn there.
TEST(RendererGlesTest, EveryShaderBuildsAndDrawsUnderGles3) {
    // Capturing starts before the App opens, so errors logged while it opens count towards the
    // check for none below.
    Log::Capture log;
    AppOptions o;
    o.mode = AppMode::Offscreen;
    o.gles = true;
    o.width = o.height = kSize;
    App app(o);
    ASSERT_TRUE(app.open());
    ASSERT_TRUE(app.renderer()->ready());

    World world;
    Camera* camera = addCamera(world, kBlack);
    camera->backgroundGradient = true;
    world.createObject("Light")->addComponent<Light>();
    auto cake = material("Cake", Color(1.0f));
    cake->setColor("_Color0", kGreen);
    // Vertex colours of zero leave the cream at its base colour, green. They are set before the
    // first draw, while the marks made by quad still stand, so no further markChanged is needed.
    addRenderer(world, quad(0.4f, 5.0f), cake)->mesh->colors.assign(4, Color(0.0f));
    addRenderer(world, quad(0.4f, 5.0f), material("Standard", kRed))->transform()->setPosition(Vec3(-1.2f, 0, 0));
    addRenderer(world, quad(0.4f, 5.0f), material("Unlit", kBlue))->transform()->setPosition(Vec3(1.2f, 0, 0));
    addRenderer(world, quad(0.4f, 5.0f), material("Sprite", kYellow))->transform()->setPosition(Vec3(0, 1.2f, 0));
    app.renderer()->render(world, kSize, kSize);
    const auto image = app.renderer()->capture();

    EXPECT_EQ(log.count(LogLevel::Error), 0);
    // Projects the world point to its pixel instead of using fixed positions. The picture is
    // stored row by row, hence y times the width plus x.
    auto pixel = [&](Vec3 world) {
        const Vec3 p = camera->worldToScreenPoint(world);
        return image->pixels()[int(p.y) * kSize + int(p.x)];
    };
    // Cake and Standard depend on the light, so only a strong main channel is asked for; the two
    // others ignore light and have to match their colour.
    EXPECT_GT(pixel(Vec3(0, 0, 5)).g, 150) << "Cake";
    EXPECT_GT(pixel(Vec3(-1.2f, 0, 5)).r, 150) << "Standard";
    EXPECT_TRUE(near(pixel(Vec3(1.2f, 0, 5)), kBlue)) << "Unlit";
    EXPECT_TRUE(near(pixel(Vec3(0, 1.2f, 5)), kYellow)) << "Sprite";
}

}  // namespace
}  // namespace frosting_test
