/*
 * Draws UI worlds through UiRenderer into an offscreen GL framebuffer and checks the pixels that
 * come back, along with the renderer's counts of draws, triangles and uploaded bytes. A test makes
 * a GlSurface first, since the renderer needs its current context, then builds objects, ticks the
 * world with frame(), clears, renders and reads back. Two tests share one sample window at two
 * screen sizes; the others compare a renderer that has already uploaded textures with a new one
 * that has not. Pixel coordinates count from the bottom left, as glReadPixels returns them.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <filesystem>

#include "UiFixture.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiArt.h"
#include "engine/ui/UiRenderer.h"

using namespace engine;

namespace {

// A hidden window with a GL 3.3 core context and an RGBA8 framebuffer object to draw into.
class GlSurface {
public:
    // Each step that fails returns early and leaves ready_ false, so a test must check ready()
    // before any GL call. The framebuffer stays bound after construction, and clear() and read()
    // work on whatever is bound.
    GlSurface(int width, int height) : width_(width), height_(height) {
        // The last argument 0 keeps a driver already set in the environment, so a developer can
        // choose another one.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window_ = SDL_CreateWindow("ui test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window_) return;
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) return;
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &colour_);
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
        // An incomplete framebuffer counts as not ready, because drawing to it or reading from it
        // would only raise GL errors.
        ready_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~GlSurface() {
        // The GL objects go before the context that owns them, and the context before its window.
        // The null checks cover a constructor that stopped half way.
        if (context_) {
            glDeleteRenderbuffers(1, &colour_);
            glDeleteFramebuffers(1, &fbo_);
            SDL_GL_DeleteContext(context_);
        }
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }
    bool ready() const { return ready_; }

    void clear(const Color& c) {
        glViewport(0, 0, width_, height_);
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Copies the bound framebuffer into a new texture, bottom row first. The buffer must hold
    // width * height * 4 bytes.
    Texture read() const {
        Texture t(width_, height_);
        // Rows of 4-byte pixels are multiples of 4 anyway, so this alignment adds no padding;
        // setting it guards against a value left by other code.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels().data());
        return t;
    }

private:
    int width_, height_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GLuint fbo_ = 0, colour_ = 0;
    bool ready_ = false;
};

const Color kBackdrop(0.98f, 0.8f, 0.86f, 1.0f);

// The largest gap among red, green and blue; alpha is ignored.
float difference(const Color& a, const Color& b) {
    const Vec4 d = glm::abs(a - b);
    return std::max(std::max(d.r, d.g), d.b);
}

// Counts pixels that differ visibly. With 8-bit channels the 0.01 limit lets a gap of 2 steps pass
// (2/255 = 0.0078) and counts a gap of 3 (3/255 = 0.0118). The loop runs over the size of `a`, so
// `b` must be at least as large.
int differingPixels(const Texture& a, const Texture& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) differing += difference(a.getPixel(x, y), b.getPixel(x, y)) > 0.01f ? 1 : 0;
    return differing;
}

}  // namespace

// Adds helpers that put images and labels on placed objects, and the sample window that two of the
// tests draw.
class UiRenderTest : public UiTest {
protected:
    // Only Simple images keep their sprite's aspect; the Sliced and Filled ones take the shape of
    // their rect.
    Image* image(GameObject* g, std::shared_ptr<Sprite> sprite, Color color = Color(1.0f), ImageType type = ImageType::Simple) {
        auto* i = g->addComponent<Image>();
        i->sprite = std::move(sprite);
        i->color = color;
        i->type = type;
        i->preserveAspect = type == ImageType::Simple;
        return i;
    }
    // The parent must not be null here, although place() accepts that, because its name goes into
    // the label's name. place() gives a rect of zero size, so stretch() has to follow to give the
    // text an area.
    Text* label(GameObject* parent, const std::string& s, float size, Color color, bool bold = true) {
        GameObject* g = place(parent->name() + " label", parent, {0, 0}, {0, 0});
        g->getComponent<RectTransform>()->stretch();
        auto* t = g->addComponent<Text>();
        t->text = s;
        t->fontSize = size;
        t->color = color;
        t->bold = bold;
        t->alignment = TextAnchor::MiddleCenter;
        return t;
    }

    // A level-complete window: panel, title, stars, match bar, texts, buttons and icons.
    void buildWindow() {
        const Color plum(0.59f, 0.09f, 0.45f, 1.0f);
        GameObject* panel = place("Panel", nullptr, {0, 40}, {460, 620});
        image(panel, UiArt::roundedPanel(), Color(1.0f), ImageType::Sliced);

        GameObject* ribbon = place("Ribbon", panel, {0, 250}, {380, 96});
        image(ribbon, UiArt::pillButton(), Color(0.98f, 0.42f, 0.62f, 1.0f), ImageType::Sliced);
        label(ribbon, "Level 12", 44, Color(1.0f));

        const float starX[3] = {-120, 0, 120};
        for (int i = 0; i < 3; ++i) {
            // The middle star is larger and 15 units higher than its neighbours, and the third
            // uses the outline art, so the window shows two stars won out of three.
            GameObject* s = place("Star" + std::to_string(i), panel, {starX[i], i == 1 ? 130.0f : 115.0f}, Vec2(i == 1 ? 120.0f : 100.0f));
            image(s, i < 2 ? UiArt::star() : UiArt::starOutline(), i < 2 ? Color(1.0f) : Color(0.75f, 0.55f, 0.65f, 1.0f));
        }

        GameObject* match = place("Match", panel, {0, 25}, {400, 90});
        // The markup colour is the same plum as above: 0x96, 0x16, 0x72 are 150, 22, 114, which
        // over 255 give 0.59, 0.09, 0.45.
        auto* matchText = label(match, "<size=30>Match</size>\n<color=#961672>87%</color>", 44, Color(0.3f, 0.25f, 0.32f, 1.0f));
        matchText->lineSpacing = 0.95f;

        GameObject* frameObject = place("BarFrame", panel, {0, -50}, {380, 44});
        image(frameObject, UiArt::progressBarFrame(), Color(1.0f), ImageType::Sliced);
        GameObject* fill = place("BarFill", frameObject, {0, 0}, {0, 0});
        fill->getComponent<RectTransform>()->stretch(7.0f);
        auto* fillImage = image(fill, UiArt::progressBarFill(), Color(0.45f, 0.85f, 0.4f, 1.0f), ImageType::Filled);
        fillImage->preserveAspect = false;
        fillImage->fillAmount = 0.87f;

        GameObject* times = place("Times", panel, {0, -115}, {400, 60});
        auto* timeText = label(times, "Time <color=#961672>41 sec</color>   World Avg <color=#961672>55 sec</color>", 24,
                               Color(0.35f, 0.3f, 0.38f, 1.0f), false);
        timeText->wrap = true;

        GameObject* next = place("NextButton", panel, {0, -215}, {300, 96});
        image(next, UiArt::pillButton(), Color(0.35f, 0.78f, 0.35f, 1.0f), ImageType::Sliced);
        next->addComponent<Button>();
        label(next, "Next", 44, Color(1.0f));
        GameObject* play = place("PlayIcon", next, {110, 4}, {44, 44});
        image(play, UiArt::playIcon());

        // The in-level bar and the small icons along the bottom.
        GameObject* icons = place("Icons", nullptr, {0, -400}, {540, 100});
        const std::shared_ptr<Sprite> art[] = {UiArt::lockIcon(), UiArt::gear(), UiArt::checkMark(), UiArt::arrowLeft(),
                                               UiArt::arrowRight(), UiArt::hand()};
        for (int i = 0; i < 6; ++i) {
            // Centres run from -225 to 225 in steps of 90, which on the 540-wide canvas is x = 45,
            // 135 and so on up to 495.
            GameObject* holder = place("Icon" + std::to_string(i), icons, {-225.0f + i * 90.0f, 0}, {76, 76});
            image(holder, UiArt::circle(), plum);
            GameObject* glyph = place("Glyph" + std::to_string(i), holder, {0, 0}, {52, 52});
            image(glyph, art[i]);
        }
        plumColour = plum;
    }

    // Set at the end of buildWindow(), so read it only after that call.
    Color plumColour;
};

TEST_F(UiRenderTest, DrawsAPanelWithTextAndButtons) {
    // Declared before the renderer so that it is destroyed after it, which keeps the context alive
    // for releaseGpu().
    GlSurface surface(540, 960);
    ASSERT_TRUE(surface.ready()) << "no GL 3.3 context: " << SDL_GetError();
    buildWindow();
    frame();

    UiRenderer renderer;
    surface.clear(kBackdrop);
    renderer.render(world, 540, 960);
    // Catches an error flag raised by any GL call so far, from the surface setup to the render,
    // before the pixels are judged.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const Texture shot = surface.read();
    const auto out = std::filesystem::path(FROSTING_TEST_OUTPUT_DIR) / "ui_render.png";
    // Saved before the pixel checks, so the picture is there to look at when one of them fails.
    shot.savePng(out);

    // Backdrop where no UI is, white panel body, green button, gold stars, purple icon discs.
    EXPECT_LT(difference(shot.getPixel(10, 700), kBackdrop), 0.02f);
    // The panel's centre is at (270, 480 + 40), so this point lies 130 below it. The wider
    // tolerance allows for shading in the panel art.
    EXPECT_LT(difference(shot.getPixel(270, 390), Color(1.0f)), 0.08f);
    const Color button = shot.getPixel(200, 305);
    EXPECT_GT(button.g, button.r + 0.2f);
    const Color star = shot.getPixel(150, 635);
    EXPECT_GT(star.r, 0.9f);
    EXPECT_GT(star.g, 0.5f);
    EXPECT_LT(star.b, 0.4f);
    // The first icon's centre is (270 - 225, 480 - 400) = (45, 80). Going 30 down leaves the
    // 52-unit glyph, which reaches 26, but stays inside the disc of radius 38.
    EXPECT_LT(difference(shot.getPixel(45 + 2, 80 - 30), plumColour), 0.05f);

    // The title's letters: dark-on-light and light-on-dark edges inside the ribbon.
    int letterPixels = 0;
    for (int y = 790; y < 830; ++y)
        for (int x = 170; x < 370; ++x)
            if (shot.getPixel(x, y).g > 0.9f) ++letterPixels;
    EXPECT_GT(letterPixels, 300);

    // The whole frame in few draws: art textures and the two glyph atlases.
    EXPECT_LT(renderer.drawCalls(), 40);
    EXPECT_GT(renderer.triangles(), 100);
    renderer.releaseGpu();
}

// A glyph new to its page sends only its own pixels, and the picture is the one a whole page gives; a
// frame that draws what the last one drew sends nothing and still draws it.
TEST_F(UiRenderTest, AFrameSendsOnlyWhatChanged) {
    GlSurface surface(540, 960);
    ASSERT_TRUE(surface.ready()) << "no GL 3.3 context: " << SDL_GetError();
    Text* text = label(place("Title", nullptr, {0, 0}, {500, 200}), "Ab", 60, Color(0.2f, 0.1f, 0.3f, 1.0f));
    frame();
    UiRenderer renderer;
    surface.clear(kBackdrop);
    renderer.render(world, 540, 960);
    // One page of 1024 x 1024 pixels at 4 bytes each is 4,194,304 bytes; the triangles come on
    // top, hence the strict comparison.
    constexpr std::size_t kPage = 1024 * 1024 * 4;
    EXPECT_GT(renderer.uploadedBytes(), kPage) << "the page goes up whole the first time";

    // A and b are already on the page, so Q is the one new glyph. The limit of 64 KiB below is a
    // 64th of a page.
    text->text = "AbQ";
    frame();
    surface.clear(kBackdrop);
    renderer.render(world, 540, 960);
    EXPECT_LT(renderer.uploadedBytes(), 64u * 1024u) << "the new glyph only";
    const Texture part = surface.read();

    UiRenderer whole;  // a cache of its own: every page whole
    surface.clear(kBackdrop);
    whole.render(world, 540, 960);
    const Texture full = surface.read();
    EXPECT_EQ(differingPixels(part, full), 0);

    // Without this clear the old picture would still be there, and the comparison below could not
    // tell whether anything was drawn. No frame() runs in between, so the world is unchanged.
    surface.clear(kBackdrop);
    renderer.render(world, 540, 960);
    // Zero after earlier uploads means that the count covers the latest render() alone, not a
    // running total.
    EXPECT_EQ(renderer.uploadedBytes(), 0u) << "the same triangles again";
    EXPECT_EQ(differingPixels(surface.read(), part), 0);
    text->color = Color(0.9f, 0.1f, 0.3f, 1.0f);
    frame();
    renderer.render(world, 540, 960);
    EXPECT_GT(renderer.uploadedBytes(), 0u) << "a changed colour goes up";
    renderer.releaseGpu();
    whole.releaseGpu();
}

// A switched-off window's picture goes up with the first frame, so that showing it sends only its
// triangles, and it looks as it would had it been sent then.
TEST_F(UiRenderTest, PicturesOfHiddenUiGoUpAhead) {
    GlSurface surface(540, 960);
    ASSERT_TRUE(surface.ready()) << "no GL 3.3 context: " << SDL_GetError();
    // An active image without a sprite gives the first render something to draw while the window
    // is off.
    image(place("Backdrop", nullptr, {0, 0}, {100, 100}), nullptr, Color(0.5f));
    GameObject* window = place("Window", nullptr, {0, 100}, {300, 300});
    image(window, UiArt::star());
    window->setActive(false);
    frame();
    UiRenderer renderer;
    renderer.render(world, 540, 960);
    const Texture& star = *UiArt::star()->texture;
    // At least the whole star texture at 4 bytes a pixel, although the star itself is inactive and
    // not drawn.
    EXPECT_GE(renderer.uploadedBytes(), static_cast<std::size_t>(star.width() * star.height() * 4));
    renderer.render(world, 540, 960);
    EXPECT_EQ(renderer.uploadedBytes(), 0u) << "once";

    window->setActive(true);
    frame();
    surface.clear(kBackdrop);
    renderer.render(world, 540, 960);
    EXPECT_LT(renderer.uploadedBytes(), 4096u) << "its triangles alone";
    const Texture shown = surface.read();
    // This renderer has uploaded nothing before, so it sends the star while it is visible; equal
    // pictures show that the early upload changes nothing.
    UiRenderer fresh;
    surface.clear(kBackdrop);
    fresh.render(world, 540, 960);
    EXPECT_EQ(differingPixels(shown, surface.read()), 0);
    renderer.releaseGpu();
    fresh.releaseGpu();
}

TEST_F(UiRenderTest, ScalesToABiggerScreen) {
    GlSurface surface(1080, 1920);
    ASSERT_TRUE(surface.ready());
    // Set before the window is built and ticked, so that the canvas lays out for the larger
    // screen. The fixture's destructor restores 540 x 960 for the next test.
    Screen::set(1080, 1920, 320.0f);
    buildWindow();
    frame();

    UiRenderer renderer;
    surface.clear(kBackdrop);
    renderer.render(world, 1080, 1920);
    const Texture shot = surface.read();
    shot.savePng(std::filesystem::path(FROSTING_TEST_OUTPUT_DIR) / "ui_render_2x.png");
    // The same places, twice as far from the corner.
    const Color button = shot.getPixel(400, 610);
    // The sample point (400, 610) is twice (200, 305), the button pixel in the 540 x 960 test;
    // (20, 1400) is likewise twice (10, 700).
    EXPECT_GT(button.g, button.r + 0.2f);
    EXPECT_LT(difference(shot.getPixel(20, 1400), kBackdrop), 0.02f);
    renderer.releaseGpu();
}
