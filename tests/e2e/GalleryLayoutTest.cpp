/*
 * Runs the game's gallery mode at several screen sizes, reads the element list it writes for each
 * screen and checks the layout by plain box arithmetic. readScreen turns a JSON file into a
 * Screen, and untidiness compares its elements with the screen, their parents, the banner and each
 * other, returning text lines that the test reports as failures. A last test feeds untidiness a
 * hand-made screen, so the rules are checked without running the game.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/RunGame.h"

namespace {

namespace fs = std::filesystem;

struct Box {
    float x = 0, y = 0, w = 0, h = 0;
    // Overlap beyond a pixel of rounding either way.
    bool overlaps(const Box& o) const {
        // The shared width is the smaller right edge minus the larger left edge, negative when the
        // boxes are apart. Spans 0 to 100 and 99 to 200 share exactly 1 and pass; both axes must
        // share more than 1 to count.
        return std::min(x + w, o.x + o.w) - std::max(x, o.x) > 1.0f && std::min(y + h, o.y + o.h) - std::max(y, o.y) > 1.0f;
    }
    bool inside(const Box& o) const {
        return x >= o.x - 1.5f && y >= o.y - 1.5f && x + w <= o.x + o.w + 1.5f && y + h <= o.y + o.h + 1.5f;
    }
};

struct Element {
    std::string name, path, text;
    Box box;
    bool tappable = false, banner = false;
    // Index into Screen::elements, or -1 for none, so the list has to stay in the order in which
    // it was read.
    int parent = -1;
    bool isLabel() const { return !text.empty(); }
    // The added slash stops "C/Card/Yes" from claiming "C/Card/YesNo" as a descendant. An element
    // is not below itself.
    bool below(const Element& other) const { return path.rfind(other.path + "/", 0) == 0; }
};

struct Screen {
    std::string name;
    Box size;
    std::vector<Element> elements;
};

Screen readScreen(const fs::path& file) {
    std::ifstream in(file);
    // With exceptions turned off, malformed text gives a discarded value instead of a throw. The
    // screen then comes back with a name but no elements, which the test reports as a failure.
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    Screen s;
    s.name = file.stem().string();
    if (!doc.is_object()) return s;
    s.size = {0, 0, doc["width"].get<float>(), doc["height"].get<float>()};
    for (const auto& j : doc["elements"]) {
        Element e;
        e.name = j["name"];
        e.path = j["path"];
        // Text and banner may be absent from an element; the other keys are read without a default
        // and have to be there.
        e.text = j.value("text", "");
        e.box = {j["x"], j["y"], j["width"], j["height"]};
        e.tappable = j["tappable"];
        e.banner = j.value("banner", false);
        e.parent = j["parent"];
        s.elements.push_back(std::move(e));
    }
    return s;
}

// Every rule a tidy screen keeps, as one line per break.
std::vector<std::string> untidiness(const Screen& s) {
    std::vector<std::string> found;
    auto note = [&](const std::string& what) { found.push_back(s.name + ": " + what); };
    const auto& el = s.elements;
    for (size_t i = 0; i < el.size(); ++i) {
        const Element& a = el[i];
        // A banner is not judged as an element itself; it only counts as the strip that controls
        // must keep clear of.
        if (a.banner) continue;
        for (const Element& strip : el)
            if (strip.banner && a.tappable && a.box.overlaps(strip.box)) note(a.path + " lies under the banner");
        if (a.isLabel()) {
            if (!a.box.inside(s.size)) note(a.path + " \"" + a.text + "\" runs off the screen");
            if (a.parent >= 0 && !a.box.inside(el[static_cast<size_t>(a.parent)].box))
                note(a.path + " \"" + a.text + "\" runs out of " + el[static_cast<size_t>(a.parent)].path);
        }
        // Starting at i + 1 visits each pair once, so the rule for a label on a control is written
        // out in both directions below.
        for (size_t j = i + 1; j < el.size(); ++j) {
            const Element& b = el[j];
            if (b.banner || !a.box.overlaps(b.box)) continue;
            // A control nested in another may overlap it, and a label may lie on the control it
            // belongs to. Two labels get no such exception.
            if (a.tappable && b.tappable && !a.below(b) && !b.below(a)) note(a.path + " and " + b.path + " overlap");
            if (a.isLabel() && b.isLabel()) note("labels " + a.path + " and " + b.path + " overlap");
            if (a.isLabel() && b.tappable && !a.below(b)) note(a.path + " lies on the control " + b.path);
            if (b.isLabel() && a.tappable && !b.below(a)) note(b.path + " lies on the control " + a.path);
        }
    }
    return found;
}

class GalleryLayout : public testing::TestWithParam<const char*> {};

// The gallery's element lists (a headless run lays out exactly as a rendered one) at common phone sizes
// and a 4:3 tablet.
TEST_P(GalleryLayout, EveryScreenIsTidy) {
    e2e::TempDir dir(std::string("gallery_") + GetParam());
    // A failed run stops the test here, before a partial set of files could be judged.
    ASSERT_EQ(e2e::runGame({"--headless", "--gallery", dir.path.string(), "--size", GetParam()}), 0)
        << "every screen was reached";

    std::vector<Screen> screens;
    for (const auto& entry : fs::directory_iterator(dir.path))
        if (entry.path().extension() == ".json") screens.push_back(readScreen(entry.path()));
    for (const char* expected : {"splash", "consent-welcome", "consent-warning", "select-first", "select-middle",
                                 "select-last", "settings", "reset-confirm", "more-levels", "play-cream", "play-flatten",
                                 "play-drop", "success", "minimised", "rating", "interstitial", "select-card", "download-progress",
                                 "download-error", "level-error"}) {
        // Directory order is unspecified, so screens are looked up by name. Extra screens are
        // allowed and still go through the layout rules.
        const bool written = std::any_of(screens.begin(), screens.end(), [&](const Screen& s) { return s.name == expected; });
        EXPECT_TRUE(written) << expected;
    }
    for (const Screen& s : screens) {
        EXPECT_FALSE(s.elements.empty()) << s.name;
        // Each break is added as a failure of its own without stopping, so one run lists them all.
        for (const std::string& line : untidiness(s)) ADD_FAILURE() << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, GalleryLayout, testing::Values("540x960", "720x1280", "1080x2340", "1536x2048"));

// The rules themselves, on a small made-up screen: a fault each, and a tidy control with its label.
TEST(GalleryLayout, TheRulesCatchEachFault) {
    Screen s{"made-up", {0, 0, 540, 960}, {}};
    // The parent argument is the position in the order of these calls: Banner is 0, Card 1, Yes 2.
    // Inserting an element earlier shifts the later indices.
    auto add = [&s](std::string path, Box box, bool tappable, std::string text = "", int parent = -1, bool banner = false) {
        s.elements.push_back({path.substr(path.rfind('/') + 1), path, std::move(text), box, tappable, banner, parent});
    };
    add("C/Banner", {0, 0, 540, 50}, false, "", -1, true);
    add("C/Card", {20, 100, 500, 300}, false);
    add("C/Card/Yes", {40, 120, 200, 80}, true);
    add("C/Card/Yes/Label", {60, 140, 160, 40}, false, "Yes", 2);  // its own control: fine
    // Yes spans x 40 to 240 and this one 230 to 430 at the same height, so they share 10 units.
    // The label of Yes ends at 220 and stays clear.
    add("C/Card/No", {230, 120, 200, 80}, true);                     // on top of Yes
    // Starts at x 10 while the card starts at 20, beyond the 1.5 tolerance.
    add("C/Card/Title", {10, 300, 300, 40}, false, "Far too long a title", 1);
    add("C/Next", {200, 30, 140, 60}, true);                         // under the banner
    add("C/Hint", {300, 150, 100, 30}, false, "Hint");               // on No
    const std::vector<std::string> found = untidiness(s);
    const std::vector<std::string> expected = {
        "made-up: C/Card/Yes and C/Card/No overlap",
        "made-up: C/Card/Title \"Far too long a title\" runs out of C/Card",
        "made-up: C/Next lies under the banner",
        "made-up: C/Hint lies on the control C/Card/No",
    };
    for (const std::string& line : expected)
        EXPECT_NE(std::find(found.begin(), found.end(), line), found.end()) << line;
    // The equal count proves that nothing else was reported, such as the label lying on its own
    // button.
    EXPECT_EQ(found.size(), expected.size()) << testing::PrintToString(found);
}

}  // namespace
