/*
 * Builds the level-selection screen under one root and connects its parts: the area loader gets
 * the tile template and the panel to fill, the browser gets that loader and its two arrow buttons,
 * and the buttons get their click handlers. A status component on the root then reads the level
 * loader on each update and rewrites the texts that depend on progress. Construction order matters
 * where one part is handed to another, so the grid exists before the browser and the more-levels
 * question that refer to it.
 */
#include "game/scenes/LevelSelectScreen.h"

#include <fmt/format.h>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/store/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiArt.h"
#include "game/flow/AreaCompleteFunctionality.h"
#include "game/flow/AreaLoader.h"
#include "game/flow/AutoAreaLoader.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/LevelUIItemLoader.h"
#include "game/scenes/TileGrid.h"
#include "game/scenes/UiKit.h"

using engine::Vec2;
using ui::Place;

namespace {

const Vec2 kTile(130.0f, 104.0f);  // one level tile: four rows of them fill the area card

// Keeps the header's star total, the play button's caption and the message line current.
class SelectionStatus : public engine::Component {
public:
    const char* typeName() const override { return "SelectionStatus"; }
    engine::Ref<engine::Text> starTotal, playCaption, message;

protected:
    // Texts are polled from the loader, so nothing has to announce a change. Each reference is
    // tested separately, which lets this run while the screen is still being put together.
    void update() override {
        const LevelLoader* loader = LevelLoader::instance();
        if (!loader) return;
        if (auto* t = starTotal.get()) t->text = std::to_string(loader->GetTotalStarCount());
        // A negative result means no area is waiting for stars. Otherwise it is a zero-based area
        // index, and the play button offers a replay in place of the next level.
        const int waiting = loader->areaWaitingForStars();
        if (auto* t = playCaption.get()) {
            t->text = waiting >= 0 ? "Replay"
                                   : fmt::format("Play {0}", LevelLoader::GetLevelName(LevelLoader::Last_ai(),
                                                                                       LevelLoader::Last_li()));
        }
        // Asked outside the message block so that the retry clock keeps running while a load error
        // hides the saving notice.
        const bool saving = progressIsSaving();
        // One line serves several messages, so the order decides: a load error first, then failed
        // saving, then missing stars. With waiting = 0 the last looks up index 1 and calls it Area
        // 2, since the text counts from one.
        if (auto* t = message.get()) {
            if (!loader->lastLoadError.empty())
                t->text = loader->lastLoadError;
            else if (!saving)
                t->text = "Progress can't be saved right now";
            else if (waiting >= 0)
                t->text = fmt::format("{0} more stars open Area {1}", loader->starsMissingForArea(waiting + 1),
                                      waiting + 2);
            else
                t->text = "";
        }
    }

private:
    // While the store refuses writes, ask it now and then to try again, so that the line goes away
    // once the disk has room without the player having to play first.
    bool progressIsSaving() {
        engine::PreferenceStore& store = engine::PreferenceStore::shared();
        if (store.saving()) return true;
        // Unscaled time keeps the retries coming when game time is stopped. The sum is cleared at
        // each attempt but not when saving recovers by itself, so 3 seconds left from one failure
        // bring the next failure's first retry after 2.
        sinceRetry_ += engine::Time::unscaledDeltaTime();
        if (sinceRetry_ < kRetrySeconds) return false;
        sinceRetry_ = 0.0f;
        // The notice goes away in this same update if the retry succeeds and the store then
        // reports that it is saving.
        return store.retrySaving() && store.saving();
    }

    static constexpr float kRetrySeconds = 5.0f;
    float sinceRetry_ = 0.0f;
};

}  // namespace

// Builds one complete tile on a temporary canvas, captures it as a template and discards the
// canvas, so no sample tile is left in the world.
std::shared_ptr<engine::Template> LevelSelectScreen::makeTileTemplate(engine::World& world) {
    engine::GameObject* holder = ui::canvas(world, "TileMaker", 0);
    engine::GameObject* tile = ui::node(holder, "LevelTile", Place::centred(0.5f, 0.5f, Vec2(0.0f), kTile));
    auto* item = tile->addComponent<LevelUIItemLoader>();
    engine::Image* body = ui::image(tile, "Main", Place::fill(4.0f), engine::UiArt::roundedPanel(), ui::colors::white, true);
    item->mainObject = body->gameObject();
    item->mainButton = body->gameObject()->addComponent<engine::Button>();
    item->levelName = ui::label(body->gameObject(), "Name", Place::top(30.0f, 6.0f, 6.0f), "Level", 22.0f,
                                ui::colors::berry, engine::TextAnchor::MiddleCenter, true);
    item->lockImage = ui::image(body->gameObject(), "Lock", Place::centred(0.5f, 0.5f, Vec2(0.0f, -2.0f), Vec2(34.0f)),
                                engine::UiArt::lockIcon(), engine::Color(0.72f, 0.66f, 0.7f, 1.0f))
                          ->gameObject();
    // Lock and play icons share one spot and would overlap if both were shown. Both are active in
    // the template, as are the stars.
    item->playImage = ui::image(body->gameObject(), "Play", Place::centred(0.5f, 0.5f, Vec2(0.0f, -2.0f), Vec2(34.0f)),
                                engine::UiArt::playIcon(), ui::colors::rose)
                          ->gameObject();
    engine::GameObject* starRow = ui::node(body->gameObject(), "Stars", Place::bottom(28.0f, 4.0f));
    item->starModule = starRow;
    for (int i = 0; i < 3; ++i) {
        const Place slot = Place::centred(0.5f, 0.5f, Vec2((i - 1) * 30.0f, i == 1 ? 3.0f : 0.0f), Vec2(28.0f));
        ui::image(starRow, "Slot" + std::to_string(i), slot, engine::UiArt::starOutline(),
                  engine::Color(0.9f, 0.8f, 0.85f, 1.0f));
        item->stars.emplace_back(ui::image(starRow, "Star" + std::to_string(i), slot, engine::UiArt::star(),
                                           ui::colors::white)
                                     ->gameObject());
    }
    // The template has to be taken before the holder is destroyed, because the tile is the
    // holder's child and goes with it.
    auto made = engine::Template::fromObject(tile);
    world.destroyImmediate(holder);
    return made;
}

LevelSelectScreen LevelSelectScreen::build(engine::GameObject* canvas, int lastAreaIndex) {
    LevelSelectScreen s;
    engine::World& world = *canvas->world();
    s.root = ui::node(canvas, "LevelSelect", Place::fill());
    auto* status = s.root->addComponent<SelectionStatus>();

    // Header: title, total stars, settings.
    engine::GameObject* header = ui::node(s.root, "Header", Place::top(120.0f, 20.0f));
    ui::label(header, "Title", Place::fill(), "Frosting", 50.0f, ui::colors::berry, engine::TextAnchor::MiddleCenter, true);
    engine::Image* pill = ui::image(header, "StarTotal", Place::at(0.0f, 0.5f, Vec2(18.0f, 0.0f), Vec2(116.0f, 54.0f)),
                                    engine::UiArt::pillButton(), ui::colors::white);
    ui::image(pill->gameObject(), "Star", Place::at(0.0f, 0.5f, Vec2(6.0f, 2.0f), Vec2(40.0f)), engine::UiArt::star(),
              ui::colors::white);
    status->starTotal = ui::label(pill->gameObject(), "Count", Place::at(1.0f, 0.5f, Vec2(-10.0f, 0.0f), Vec2(60.0f, 44.0f)),
                                  "0", 30.0f, ui::colors::cocoa, engine::TextAnchor::MiddleCenter, true);
    s.settingsButton = ui::iconButton(header, "SettingsButton", Place::at(1.0f, 0.5f, Vec2(-20.0f, 0.0f), Vec2(64.0f)),
                                      engine::UiArt::gear(), ui::colors::rose);

    // The area card with its browse buttons and the grid.
    // Centred between the header (144 units from the top) and the buttons below it (262 from the bottom),
    // on every screen height.
    engine::GameObject* card = ui::image(s.root, "AreaCard", Place::centred(0.5f, 0.5f, Vec2(0.0f, 59.0f), Vec2(500.0f, 540.0f)),
                                         engine::UiArt::roundedPanel(), engine::Color(1.0f, 1.0f, 1.0f, 0.75f))
                                   ->gameObject();
    auto* grid = s.root->addComponent<AreaLoader>();
    // The side inset of 90 keeps the title clear of the browse buttons, which reach 20 + 56 = 76
    // units in from each edge.
    grid->areaTitle = ui::label(card, "AreaTitle", Place::top(64.0f, 12.0f, 90.0f), "Area 1", 40.0f, ui::colors::berry,
                                engine::TextAnchor::MiddleCenter, true);
    engine::GameObject* content = ui::node(card, "Tiles", Place::fill(0.0f));
    auto* rt = content->getComponent<engine::RectTransform>();
    // Offsets from the card's edges: left and bottom are positive, right and top negative. The 82
    // at the top clears the title, which ends at 12 + 64 = 76, and leaves a panel of 468 by 444
    // units.
    rt->setOffsets(Vec2(16.0f, 14.0f), Vec2(-16.0f, -82.0f));
    auto* tiles = content->addComponent<TileGrid>();
    // Four rows need 4 * 104 + 3 * 8 = 440 of the 444 units, and three columns need 3 * 130 + 2 *
    // 14 = 418 of the 468. A larger cell or gap has to be checked against both.
    tiles->cell = kTile;
    tiles->spacing = Vec2(14.0f, 8.0f);
    grid->contentPanel = content->transform();
    grid->levelUIPrefab = makeTileTemplate(world);
    s.grid = grid;

    auto* browser = s.root->addComponent<AutoAreaLoader>();
    browser->loaderRef = grid;
    browser->prevAreaButton = ui::iconButton(card, "PrevArea", Place::at(0.0f, 1.0f, Vec2(20.0f, -14.0f), Vec2(56.0f)),
                                             engine::UiArt::arrowLeft(), ui::colors::rose);
    browser->nextAReaButton = ui::iconButton(card, "NextArea", Place::at(1.0f, 1.0f, Vec2(-20.0f, -14.0f), Vec2(56.0f)),
                                             engine::UiArt::arrowRight(), ui::colors::rose);
    s.browser = browser;

    // From the bottom, clear of the banner strip: the more-levels question, the play button, the message line.
    engine::Button* play = ui::button(s.root, "PlayButton", Place::at(0.5f, 0.0f, Vec2(0.0f, 128.0f), Vec2(340.0f, 88.0f)),
                                      "Play", ui::colors::mint, 40.0f);
    // The loader is looked up at the time of the click and not captured, so a press does nothing
    // when there is none.
    play->onClick.addListener([] {
        if (LevelLoader* l = LevelLoader::instance()) l->LoadTheLatestLevel();
    });
    // Relies on ui::button naming its text child "Label"; a new name there has to be followed
    // here.
    status->playCaption = play->gameObject()->transform()->find("Label")->gameObject()->getComponent<engine::Text>();
    s.playButton = play->gameObject();
    // From the bottom the stack runs 62 to 118 for the question, 128 to 216 for play and 222 to
    // 262 for this line. The area card's position is worked out from that 262.
    status->message = ui::label(s.root, "Message", Place::at(0.5f, 0.0f, Vec2(0.0f, 222.0f), Vec2(500.0f, 40.0f)), "",
                                26.0f, ui::colors::berry, engine::TextAnchor::MiddleCenter, true);

    // The more-levels question, once the last area is complete.
    auto* more = ui::button(s.root, "MoreLevels", Place::at(0.5f, 0.0f, Vec2(0.0f, 62.0f), Vec2(260.0f, 56.0f)),
                            "More levels?", ui::colors::rose, 28.0f);
    ui::Window panel = ui::window(s.root, "MoreLevelsPanel", Vec2(440.0f, 300.0f), ui::colors::cream, true);
    ui::label(panel.card, "Question", Place::top(150.0f, 20.0f, 24.0f), "Would you like more levels?", 34.0f, ui::colors::berry,
              engine::TextAnchor::MiddleCenter, true);
    // The component sits on the button that opens the panel, and the three handlers hold a plain
    // pointer to it. Button and panel are both children of the root, so they go together when the
    // root is destroyed.
    auto* question = more->gameObject()->addComponent<AreaCompleteFunctionality>();
    question->areaLoader = grid;
    question->wantsPanel = panel.root;
    question->areaIndex = lastAreaIndex;
    more->onClick.addListener([question] { question->OnMainButtonClick(); });
    const ui::Answers reply = ui::answers(panel.card, "MoreYes", "Yes!", ui::colors::mint, "MoreNo", "No", ui::colors::rose);
    reply.left->onClick.addListener([question] { question->OnNotificationResponse(true); });
    reply.right->onClick.addListener([question] { question->OnNotificationResponse(false); });
    panel.root->setActive(false);
    return s;
}
