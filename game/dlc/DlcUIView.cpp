/*
 * Runs the wait for a downloadable level and keeps its screens up to date.
 * ShowProgressUIOnLoadFail records the level and the callback; from then on update watches the
 * current task's progress each frame and, at intervals, lets checkLevelReady look for the archive.
 * Once it is there, deliver loads the template through loadStored, ends the wait and calls the
 * callback. The static entry points work on the one instance that InitView registers, so no wait
 * can start before InitView has run. The open archives and mounted files belong to the last load
 * and are replaced by the next.
 */
#include "game/dlc/DlcUIView.h"

#include <cmath>
#include <cstdio>

#include "engine/assets/AssetArchive.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/dlc/AllDlcDescription.h"
#include "game/dlc/DlcManager.h"
#include "game/dlc/DlcUtil.h"
#include "game/dlc/LevelFiles.h"

namespace Quenmark::DLC {

DlcUIView* DlcUIView::instance = nullptr;

namespace {

// Progress runs from 0 to 1, so a change of up to 0.01% between two frames counts as none, and a
// progress that small counts as zero.
constexpr float STANDSTILL = 0.0001f;

engine::GameObject* objectOf(const engine::Ref<engine::Text>& text) { return text ? text->gameObject() : nullptr; }

}  // namespace

void DlcUIView::reflect(engine::Reflector& r) {
    r.value("logEnabled", logEnabled);
    r.reference("progressUI", progressUI);
    r.reference("debugUI", debugUI);
    r.reference("blockerPanel", blockerPanel);
    r.value("isDebugMode", isDebugMode);
    r.reference("overallProgImgDebug", overallProgImgDebug);
    r.reference("thisTaskProgImgDebug", thisTaskProgImgDebug);
    r.reference("statusTxtDebug", statusTxtDebug);
    r.reference("percentCompleteTxt", percentCompleteTxt);
    r.reference("connectionErrorTxt", connectionErrorTxt);
    r.reference("titleTxt", titleTxt);
    r.reference("restartForTimeout", restartForTimeout);
    r.reference("backButton", backButton);
    r.value("levelReadyCheckInterval", levelReadyCheckInterval);
    r.value("zeroProgressButtonTime", zeroProgressButtonTime);
    r.value("otherProgressButtonTime", otherProgressButtonTime);
}

std::string DlcUIView::FormatPercent(float progress) {
    // The width of 5 covers the digits and the point, padded with zeros: 0.05 gives "05.00%", 0
    // gives "00.00%" and 1 gives "100.00%".
    char text[32];
    std::snprintf(text, sizeof text, "%05.2f%%", static_cast<double>(progress) * 100.0);
    return text;
}

void DlcUIView::InitView() {
    if (instance && instance != this) {
        // The view registered first stays in charge. This object is destroyed by the call, so no
        // member may be touched after it.
        world()->destroyImmediate(this);
        return;
    }
    instance = this;
    DlcUtil::SetActiveCustom(progressUI.get(), false);
    DlcUtil::SetActiveCustom(blockerPanel.get(), false);
    DlcUtil::SetActiveCustom(debugUI.get(), false);
    world()->dontDestroyOnLoad(gameObject());
    lastProgress = 0.0f;
    timerOut = 0.0f;

    // Debug mode starts watching at once, before a level is asked for, so that the panel follows
    // the downloads from the beginning.
    if (isDebugMode) {
        DlcUtil::SetActiveCustom(debugUI.get(), true);
        willDoPeriodicCheck = true;
        setPercentText("0.00%");
        setErrorText("");
        showText(connectionErrorTxt, false);
        showText(percentCompleteTxt, true);
        timer = 0.0f;
    }

    if (restartForTimeout) {
        // InitView may run again on the same view; without this, one press would then act twice.
        restartForTimeout->onClick.removeAllListeners();
        restartForTimeout->onClick.addListener([this] {
            if (restartForTimeout) DlcUtil::SetActiveCustom(restartForTimeout->gameObject(), false);
            DlcManager::ForceRestartDlcDownload();
        });
    }
    if (backButton) {
        backButton->onClick.removeAllListeners();
        backButton->onClick.addListener([] { CancelWait(); });
    }
}

void DlcUIView::onDestroy() {
    if (levelFiles) engine::Resources::unmount(levelFiles.get());
    // A surplus view destroyed by InitView also comes through here and must not clear the pointer
    // to the registered one.
    if (instance == this) instance = nullptr;
}

void DlcUIView::CancelWait() {
    if (!IsWaiting() && !IsShowingBrokenLevel()) return;
    // The callback is dropped without being called, so whoever started the wait hears nothing
    // more. The check above also guarantees that instance is set, and it leaves the debug panel's
    // own watch, which has no level, running.
    instance->_CB = nullptr;
    instance->endWait();
}

bool DlcUIView::IsShowingBrokenLevel() { return instance && instance->showingBrokenLevel; }

// The debug panel watches the sequence with no level to wait for (number 0).
bool DlcUIView::IsWaiting() { return instance && instance->willDoPeriodicCheck && instance->checkLevelNum > 0; }

// The panels go, and so does a restart button left from a standstill: nothing is waited for any more.
void DlcUIView::endWait() {
    willDoPeriodicCheck = false;
    hideBrokenLevel();
    DlcUtil::SetActiveCustom(debugUI.get(), isDebugMode);
    DlcUtil::SetActiveCustom(progressUI.get(), false);
    DlcUtil::SetActiveCustom(blockerPanel.get(), false);
    if (restartForTimeout) DlcUtil::SetActiveCustom(restartForTimeout->gameObject(), false);
    timerOut = 0.0f;
}

bool DlcUIView::IsLevelStored(int levelNum) {
    AllDlcDescription* description = DlcManager::EnableSystem() ? DlcManager::AllDlcDescription() : nullptr;
    const DLC_Descriptor* descriptor = description ? description->GetDescriptorForLevel(levelNum) : nullptr;
    return descriptor && descriptor->DoesItExist();
}

std::shared_ptr<engine::Template> DlcUIView::LoadStoredLevel(int levelNum) {
    // loadStored uses the level's descriptor without a null check, so only a level known to be
    // stored may get that far.
    if (!instance || !IsLevelStored(levelNum)) return nullptr;
    return instance->loadStored(levelNum);
}

// The state is reset before the panels are switched, and a message left from a broken level is
// cleared first so that the card starts with its normal heading. A callback still pending from an
// earlier wait is replaced uncalled. The test for a broken level comes last because deliver ends
// the wait just set up, puts up the message and calls OnLoad with null before this function
// returns. A level that is already stored is delivered by a later check from update, not here.
void DlcUIView::ShowProgressUIOnLoadFail(int levelNum, LoadCallback OnLoad) {
    if (!DlcManager::EnableSystem() || !instance) return;
    DlcUIView& view = *instance;
    view.hideBrokenLevel();
    view.lastProgress = 0.0f;
    view.checkLevelNum = levelNum;
    view.willDoPeriodicCheck = true;
    view.timer = 0.0f;
    view._CB = std::move(OnLoad);
    view.timerOut = 0.0f;

    view.setPercentText("0.00%");
    view.setErrorText("");
    view.showText(view.connectionErrorTxt, false);
    view.showText(view.percentCompleteTxt, true);

    if (view.isDebugMode) {
        DlcUtil::SetActiveCustom(view.debugUI.get(), true);
        DlcUtil::SetActiveCustom(view.progressUI.get(), false);
        DlcUtil::SetActiveCustom(view.blockerPanel.get(), false);
        if (view.statusTxtDebug && view.overallProgImgDebug && view.thisTaskProgImgDebug) {
            view.statusTxtDebug->text = "Please Wait...";
            view.overallProgImgDebug->fillAmount = 0.0f;
            view.thisTaskProgImgDebug->fillAmount = 0.0f;
        }
    } else {
        DlcUtil::SetActiveCustom(view.debugUI.get(), false);
        DlcUtil::SetActiveCustom(view.progressUI.get(), true);
        DlcUtil::SetActiveCustom(view.blockerPanel.get(), true);
        view.setPercentText("0%");
    }
    // Waiting would never end: the sequence leaves the level out until another version.
    if (isBroken(levelNum)) view.deliver(levelNum);
}

// A level without a descriptor does not count as broken, so a wait for it goes on.
bool DlcUIView::isBroken(int levelNum) {
    AllDlcDescription* description = DlcManager::AllDlcDescription();
    const DLC_Descriptor* descriptor = description ? description->GetDescriptorForLevel(levelNum) : nullptr;
    return descriptor && description->IsBroken(*descriptor);
}

void DlcUIView::update() {
    if (!DlcManager::EnableSystem() || !willDoPeriodicCheck) return;
    AllDlcDescription* description = DlcManager::AllDlcDescription();
    if (!description) return;
    const AllProgressDescription& table = description->ProgressDescription();
    const float frameTime = engine::Time::deltaTime();

    const ProgressDescription* current = table.CurrentTaskDescription;
    const float p = current ? current->GetProgress() : 0.0f;
    // Only a request can stand still: the sequence's own pauses (3.7 s before the check, 5.7 s after the
    // manifest) are no reason to offer a restart.
    if (current && current->IsInFlight() && std::fabs(lastProgress - p) <= STANDSTILL) {
        timerOut += frameTime;
        // A request stuck at zero gets the longer limit. With the defaults, one that stays at 0
        // brings up the button after more than 7 s, one that stops at 0.42 after more than 5 s.
        // Movement in between starts the count again.
        const float limit = std::fabs(p) <= STANDSTILL ? zeroProgressButtonTime : otherProgressButtonTime;
        if (timerOut > limit) {
            timerOut = 0.0f;
            if (restartForTimeout) DlcUtil::SetActiveCustom(restartForTimeout->gameObject(), true);
        }
    } else {
        timerOut = 0.0f;
    }
    // Kept up to date even while no request is running, so a new task is compared with the last
    // value seen: going from 1 to 0 counts as movement and resets the count.
    lastProgress = p;

    timer += frameTime;
    if (timer > levelReadyCheckInterval) {
        timer = 0.0f;
        checkLevelReady();
        // The callback run by the check may have destroyed this view, and then its texts must not
        // be touched.
        if (!isAlive(this)) return;
    }
    updateTexts();
}

void DlcUIView::checkLevelReady() {
    DlcManager::OnLoadALevel();
    AllDlcDescription* description = DlcManager::AllDlcDescription();
    DLC_Descriptor* descriptor = description ? description->GetDescriptorForLevel(checkLevelNum) : nullptr;
    // In debug mode without a level, the number is 0; a missing descriptor just leaves the watch
    // running.
    if (!descriptor || !descriptor->DoesItExist()) return;

    if (logEnabled)
        engine::Log::info("<color='green'>main level bundle has been obtained from local file location.</color>");
    deliver(descriptor->LevelNum());
}

// A stored copy that does not build was forgotten: the wait goes on for the fresh copy. Anything else
// ends it, the broken-level message staying up when there is no template.
void DlcUIView::deliver(int levelNum) {
    // A level known to be broken is not even opened. The question is asked again below because
    // loadStored reports its result to the description, which can change the answer.
    std::shared_ptr<engine::Template> levelTemplate = isBroken(levelNum) ? nullptr : loadStored(levelNum);
    if (!levelTemplate && !isBroken(levelNum)) return;
    // Has to come before showBrokenLevel, since it hides the card and blocker that the message
    // needs and clears its flag.
    endWait();
    if (!levelTemplate) showBrokenLevel();
    // The callback is taken out of the member and called last: it may start a new wait, which
    // stores another callback in _CB, or destroy the view.
    LoadCallback callback = std::move(_CB);
    _CB = nullptr;
    if (callback) callback(std::move(levelTemplate));
}

// The card stays with its Back button and says why: no percentage, no restart.
void DlcUIView::showBrokenLevel() {
    // The wait has ended by now, so this flag is what lets CancelWait, and with it the Back
    // button, still close the card.
    showingBrokenLevel = true;
    DlcUtil::SetActiveCustom(debugUI.get(), false);
    DlcUtil::SetActiveCustom(progressUI.get(), true);
    DlcUtil::SetActiveCustom(blockerPanel.get(), true);
    if (titleTxt) titleTxt->text = kBrokenLevelTitle;
    setErrorText(kBrokenLevelText);
    showText(connectionErrorTxt, true);
    showText(percentCompleteTxt, false);
}

void DlcUIView::hideBrokenLevel() {
    // Lets endWait and a new wait call this unconditionally. The panels are left alone; the
    // callers switch them.
    if (!showingBrokenLevel) return;
    showingBrokenLevel = false;
    if (titleTxt) titleTxt->text = kProgressTitle;
    setErrorText("");
    showText(connectionErrorTxt, false);
    showText(percentCompleteTxt, true);
}

// The level must have a descriptor. Everything from the previous load is released first, and
// unused assets go last, once the archives and mounted files no longer hold them. A template
// handed out earlier therefore loses its archives here.
std::shared_ptr<engine::Template> DlcUIView::loadStored(int levelNum) {
    openArchives.clear();
    engine::AssetArchive::unloadAll();
    if (levelFiles) engine::Resources::unmount(levelFiles.get());
    levelFiles = nullptr;
    engine::Resources::unloadUnusedAssets();
    // Opened before the level's archive, because levels take textures from the shared one.
    if (DlcManager::WillUseSharedBundle()) {
        // Missing or damaged: the level's own archive may still stand alone.
        if (auto shared = engine::AssetArchive::open(DlcManager::DiskDlcFolder() / "shared.gpkg"))
            openArchives.push_back(std::move(shared));
    }
    DLC_Descriptor* descriptor = DlcManager::AllDlcDescription()->GetDescriptorForLevel(levelNum);
    std::shared_ptr<engine::Template> levelTemplate;
    if (auto archive = engine::AssetArchive::open(descriptor->DiskUrl())) {
        // Mounted before the template is loaded, so the level's files can already be read by path
        // while it is built.
        levelFiles = std::make_shared<LevelFiles>(*archive);
        engine::Resources::mount(levelFiles);
        levelTemplate = archive->loadTemplate("Level " + std::to_string(levelNum));
        openArchives.push_back(std::move(archive));
    }
    AllDlcDescription& description = *DlcManager::AllDlcDescription();
    // An archive that did not open and one without the template end up in the same failure
    // branches. NoteBuildFailure decides between them: true leaves the level out for this version,
    // false has it downloaded again.
    if (levelTemplate) {
        description.NoteBuilt(*descriptor);
    } else if (description.NoteBuildFailure(*descriptor)) {
        engine::Log::error("<color='red'>archive of level " + std::to_string(levelNum) + " version " +
                           description.VersionInUse() + " does not build; left out until another version.</color>");
    } else {
        // Not really present: a damaged entry, or no template of that name. Fetch it again in the next run.
        engine::Log::error("<color='red'>stored archive of level " + std::to_string(levelNum) +
                           " does not build; it will be downloaded again.</color>");
    }
    return levelTemplate;
}

void DlcUIView::updateTexts() {
    AllDlcDescription* description = DlcManager::AllDlcDescription();
    if (!description) return;
    AllProgressDescription& table = description->ProgressDescription();
    const ProgressDescription* current = table.CurrentTaskDescription;
    if (isDebugMode) {
        if (current && statusTxtDebug && overallProgImgDebug && thisTaskProgImgDebug) {
            statusTxtDebug->text = current->TaskName();
            thisTaskProgImgDebug->fillAmount = current->GetProgress();
            overallProgImgDebug->fillAmount = table.GetOverallProgress();
        }
        return;
    }
    if (!percentCompleteTxt) return;
    const float q = current ? current->GetProgress() : 0.0f;
    // A finished task leaves the texts as they are, so the card keeps its last figure, such as
    // "98.70%", until the next task reports.
    if (current && q >= 0.999f) return;
    if (table.HasConnectionError) {
        setErrorText("Connection Error!\n Please check your internet connection!");
        setPercentText("0.00%");
        showText(connectionErrorTxt, true);
        showText(percentCompleteTxt, false);
    } else {
        setPercentText(FormatPercent(q));
        setErrorText("");
        showText(connectionErrorTxt, false);
        showText(percentCompleteTxt, true);
    }
}

void DlcUIView::setPercentText(const std::string& text) {
    if (percentCompleteTxt) percentCompleteTxt->text = text;
}

void DlcUIView::setErrorText(const std::string& text) {
    if (connectionErrorTxt) connectionErrorTxt->text = text;
}

void DlcUIView::showText(const engine::Ref<engine::Text>& text, bool visible) {
    DlcUtil::SetActiveCustom(objectOf(text), visible);
}

}  // namespace Quenmark::DLC
