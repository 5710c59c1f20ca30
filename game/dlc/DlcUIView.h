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
    // Waits for level `levelNum` and hands its template ("Level N", null when the archive has none) to
    // `OnLoad` once the archive is present. Does nothing while the system is off. A second call replaces
    // the level and the callback.
    static void ShowProgressUIOnLoadFail(int levelNum, LoadCallback OnLoad);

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
    engine::Ref<engine::Button> restartForTimeout;
    float levelReadyCheckInterval = 0.4f;
    float zeroProgressButtonTime = 7.0f;
    float otherProgressButtonTime = 5.0f;

    // Run-time state.
    float timer = 0.0f;
    int checkLevelNum = 0;
    bool willDoPeriodicCheck = false;
    float lastProgress = 0.0f;
    float timerOut = 0.0f;

protected:
    void update() override;
    void onDestroy() override;

private:
    void checkLevelReady();
    void deliver(int levelNum);
    void updateTexts();
    void setPercentText(const std::string& text);
    void setErrorText(const std::string& text);
    void showText(const engine::Ref<engine::Text>& text, bool visible);

    static DlcUIView* instance;
    LoadCallback _CB;
    // Archives opened for the last delivered template; released by the next download or delivery.
    std::vector<std::shared_ptr<engine::AssetArchive>> openArchives;
};

}  // namespace Quenmark::DLC
