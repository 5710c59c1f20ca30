/*
 * Checks three ways UI objects come into being: components made by registered name, object trees
 * copied with Template::instantiateCopy, and sprites loaded through Resources. The fixture
 * registers the components before each test body. The registry, the resource root and the resource
 * cache are shared by the process, so the sprite test points the root at a temporary folder and
 * puts the old one back at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "UiFixture.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiArt.h"
#include "engine/ui/UiComponents.h"

using namespace engine;

class UiComponentsTest : public UiTest {
protected:
    // GoogleTest builds a new fixture for each test, so the same names are registered repeatedly
    // in one process and registering must tolerate that.
    UiComponentsTest() { registerUiComponents(); }
};

TEST_F(UiComponentsTest, RegisteredNamesMakeTheirTypes) {
    for (const char* name : {"Canvas", "RectTransform", "CanvasGroup", "Image", "Text", "Button", "Toggle", "EventSystem",
                             "ParticleBurst", "UiTween"}) {
        SCOPED_TRACE(name);
        const auto c = ComponentRegistry::create(name);
        // Stops here on an unknown name, because the next line dereferences the component.
        ASSERT_TRUE(c);
        // The name must survive the round trip: a type that reports a different name from the one
        // it is registered under fails here.
        EXPECT_STREQ(c->typeName(), name);
    }
}

TEST_F(UiComponentsTest, CopiesKeepFieldsAndReferences) {
    GameObject* root = place("Tile", nullptr, {12, -30}, {160, 90}, {0.5f, 1.0f}, {0.5f, 1.0f});
    auto* image = root->addComponent<Image>();
    image->sprite = UiArt::pillButton();
    image->type = ImageType::Filled;
    image->fillMethod = FillMethod::Radial360;
    image->fillAmount = 0.4f;
    image->color = Color(0.2f, 0.6f, 0.3f, 1.0f);
    GameObject* labelObject = place("Label", root, {}, {100, 40});
    auto* label = labelObject->addComponent<Text>();
    label->text = "<b>Play</b>";
    label->fontSize = 40;
    label->alignment = TextAnchor::MiddleCenter;
    auto* button = root->addComponent<Button>();
    button->interactable = false;
    // With toggle->graphic below, references run both ways between root and child. Whichever
    // object is copied first, one reference points at something not yet copied, so linking has to
    // work in either direction.
    button->targetGraphic = label;
    button->onClickData.calls.push_back({labelObject, "Refresh"});
    auto* toggle = labelObject->addComponent<Toggle>();
    toggle->setIsOnWithoutNotify(false);
    toggle->graphic = image;

    GameObject* copy = Template::instantiateCopy(root, canvasObject->transform());
    ASSERT_TRUE(copy);
    const auto* rt = copy->getComponent<RectTransform>();
    EXPECT_EQ(rt->anchorMin, Vec2(0.5f, 1.0f));
    EXPECT_EQ(rt->anchoredPosition, Vec2(12, -30));
    const auto* copiedImage = copy->getComponent<Image>();
    // Assets are shared: the copy holds the same Sprite object. References to objects inside the
    // tree, checked below, must move to the copies instead.
    EXPECT_EQ(copiedImage->sprite, image->sprite);
    EXPECT_EQ(copiedImage->fillMethod, FillMethod::Radial360);
    EXPECT_FLOAT_EQ(copiedImage->fillAmount, 0.4f);
    EXPECT_EQ(copiedImage->color, image->color);

    GameObject* copiedLabel = copy->transform()->find("Label")->gameObject();
    const auto* copiedText = copiedLabel->getComponent<Text>();
    EXPECT_EQ(copiedText->text, "<b>Play</b>");
    EXPECT_EQ(copiedText->alignment, TextAnchor::MiddleCenter);
    const auto* copiedButton = copy->getComponent<Button>();
    EXPECT_FALSE(copiedButton->interactable);
    EXPECT_EQ(copiedButton->targetGraphic.get(), copiedText);  // into the copy, not the original
    // The next lines index the first call, so a lost entry has to end the test here.
    ASSERT_EQ(copiedButton->onClickData.calls.size(), 1u);
    EXPECT_EQ(copiedButton->onClickData.calls[0].target.get(), copiedLabel);
    EXPECT_EQ(copiedButton->onClickData.calls[0].method, "Refresh");
    const auto* copiedToggle = copiedLabel->getComponent<Toggle>();
    EXPECT_FALSE(copiedToggle->isOn());
    // This link goes from the child up to the root, the opposite way to the button's.
    EXPECT_EQ(copiedToggle->graphic.get(), copiedImage);
}

TEST_F(UiComponentsTest, SpritesLoadFromPngAndDescriptions) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("frosting_ui_sprites_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "ui");
    ASSERT_TRUE(Texture(64, 32, Color(1.0f)).savePng(dir / "ui" / "frame.png"));
    auto write = [&](const char* file, const char* text) { std::ofstream(dir / "ui" / file) << text; };
    // Texture names are relative to the resource root and carry no extension, so "ui/frame" refers
    // to the PNG saved above.
    write("frame9.sprite.json", R"({"texture": "ui/frame", "border": [8, 4, 8, 4], "pixelsPerUnit": 2})");
    write("badBorder.sprite.json", R"({"texture": "ui/frame", "border": [8, 4]})");
    write("noTexture.sprite.json", R"({"border": [1, 1, 1, 1]})");
    write("broken.sprite.json", R"({"texture": )");
    const std::filesystem::path previousRoot = Resources::root();
    Resources::setRoot(dir);
    // Anything cached under the same names from the old root would otherwise answer the loads
    // below.
    Resources::clearCache();

    // No description file exists for this name, so the PNG itself becomes a sprite of the full 64
    // x 32 pixels without a border.
    const auto plain = Resources::load<Sprite>("ui/frame");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->pixelSize(), Vec2(64, 32));
    EXPECT_FALSE(plain->hasBorder());

    const auto sliced = Resources::load<Sprite>("ui/frame9");
    ASSERT_TRUE(sliced);
    EXPECT_EQ(sliced->border, Vec4(8, 4, 8, 4));
    EXPECT_FLOAT_EQ(sliced->pixelsPerUnit, 2.0f);
    EXPECT_EQ(sliced->texture->width(), 64);

    // Capturing starts after the good loads, so the errors counted belong to the three bad
    // descriptions: a border of two values, a missing texture and unfinished JSON. Each must
    // return null and be logged.
    Log::Capture log;
    EXPECT_FALSE(Resources::load<Sprite>("ui/badBorder"));
    EXPECT_FALSE(Resources::load<Sprite>("ui/noTexture"));
    EXPECT_FALSE(Resources::load<Sprite>("ui/broken"));
    EXPECT_GE(log.count(LogLevel::Error), 3);

    // Drops what was loaded from the temporary folder, so later loads do not get sprites whose
    // files are gone.
    Resources::clearCache();
    Resources::setRoot(previousRoot);
    std::filesystem::remove_all(dir);
}
