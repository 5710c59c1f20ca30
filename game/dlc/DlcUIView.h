#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class AssetArchive;
class Button;
class GameObject;
class Image;
class Template;
class Text;
}  // namespace engine

namespace Quenmark::DLC {

class LevelFiles;

// The screens of the downloadable levels: a progress panel with a percentage and a connection-error
// message, a debug panel with task names and bars, a restart button shown when progress stands still, and
// the wait that hands a downloaded level's template to a caller once its archive is on the device.
class DlcUIView : public engine::Component {
public:
    using LoadCallback = std::function<void(std::shared_ptr<engine::Template>)>;

    const char* typeName() const override { return "DlcUIView"; }
    void reflect(engine::Reflector& r) override;

    // Called by the manager when it starts.
    void InitView();
    // Waits for level `levelNum` and hands its template ("Level N") to `OnLoad` once the archive is
    // present. Does nothing while the system is off. A second call replaces the level and the callback.
    // A stored archive that does not build is fetched again while the player waits; a level whose
    // published archive does not build hands over null and shows the broken-level message with Back.
    static void ShowProgressUIOnLoadFail(int levelNum, LoadCallback OnLoad);

    // Ends the wait without handing anything over (the player went back), or closes the broken-level
    // message; the downloads go on.
    static void CancelWait();
    // A level is being waited for.
    static bool IsWaiting();
    // The broken-level message is up.
    static bool IsShowingBrokenLevel();

    static constexpr const char* kProgressTitle = "Getting new levels";
    // What the card says about a level whose published archive does not build.
    static constexpr const char* kBrokenLevelTitle = "Not playable yet";
    static constexpr const char* kBrokenLevelText = "This download is damaged.\nThe next update fixes it.";

    // The level's archive is on the device and verified.
    static bool IsLevelStored(int levelNum);
    // The template "Level N" of a stored level, with the shared archive (when used) and the level's archive
    // open, and the level's files readable by resource path until the next load. Null (with an error line)
    // when it is not stored or does not build; a stored level that does not build is forgotten, so that
    // the next run fetches it again.
    static std::shared_ptr<engine::Template> LoadStoredLevel(int levelNum);

    // "12.30%" for 0.123: the progress in percent with at least two digits before the point and two after.
    static std::string FormatPercent(float progress);

    bool logEnabled = true;
    engine::Ref<engine::GameObject> progressUI;
    engine::Ref<engine::GameObject> debugUI;
    engine::Ref<engine::GameObject> blockerPanel;
    bool isDebugMode = false;
    engine::Ref<engine::Image> overallProgImgDebug;
    engine::Ref<engine::Image> thisTaskProgImgDebug;
    engine::Ref<engine::Text> statusTxtDebug;
    engine::Ref<engine::Text> percentCompleteTxt;
    engine::Ref<engine::Text> connectionErrorTxt;
    // The card's heading; says the level is broken while the broken-level message is up.
    engine::Ref<engine::Text> titleTxt;
    engine::Ref<engine::Button> restartForTimeout;
    // Ends the wait; shown with the progress panel.
    engine::Ref<engine::Button> backButton;
    float levelReadyCheckInterval = 0.4f;
    float zeroProgressButtonTime = 7.0f;
    float otherProgressButtonTime = 5.0f;

    // Run-time state.
    float timer = 0.0f;
    int checkLevelNum = 0;
    bool willDoPeriodicCheck = false;
    bool showingBrokenLevel = false;
    float lastProgress = 0.0f;
    float timerOut = 0.0f;

protected:
    void update() override;
    void onDestroy() override;

private:
    void checkLevelReady();
    void deliver(int levelNum);
    void endWait();
    void showBrokenLevel();
    void hideBrokenLevel();
    static bool isBroken(int levelNum);
    std::shared_ptr<engine::Template> loadStored(int levelNum);
    void updateTexts();
    void setPercentText(const std::string& text);
    void setErrorText(const std::string& text);
    void showText(const engine::Ref<engine::Text>& text, bool visible);

    static DlcUIView* instance;
    LoadCallback _CB;
    // Archives opened for the last delivered template; released by the next download or delivery.
    std::vector<std::shared_ptr<engine::AssetArchive>> openArchives;
    // The files of the last loaded level, mounted for loads by resource path.
    std::shared_ptr<LevelFiles> levelFiles;
};

}  // namespace Quenmark::DLC
