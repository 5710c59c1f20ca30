/*
 * Lays out the start-up sequence as a fixed list of records and reduces it to one progress figure.
 * The constructor builds the list; beginTask then looks up a task's record, makes it current and
 * attaches the request's progress, which GetOverallProgress combines with the record's position.
 * The current-task pointer points straight into the vector, so adding or removing records after
 * construction would break it.
 */
#include "game/dlc/ProgressDescription.h"

#include <algorithm>

namespace Quenmark::DLC {

namespace {

std::string taskNameOf(AsyncTaskType type, int level) {
    switch (type) {
        case AsyncTaskType::VersionDownload: return "Downloading version file...";
        case AsyncTaskType::ManifestDownload: return "Downloading manifest file...";
        case AsyncTaskType::CrcDownload: return "Downloading Crc file...";
        case AsyncTaskType::CrcLoadFromDisk: return "Load crc file...";
        case AsyncTaskType::DownloadDlc: return "Downloading Level " + std::to_string(level) + " dlc file...";
        case AsyncTaskType::SharedDlc: return "Downloading shared dlc file...";
    }
    // Reached only for a value outside the enumerators; such a record gets an empty name.
    return {};
}

}  // namespace

ProgressDescription::ProgressDescription(AsyncTaskType asyncTaskType, int levelNumIfDlcType)
    : taskType(asyncTaskType),
      taskName(taskNameOf(asyncTaskType, levelNumIfDlcType)),
      levelNumIfDlcDownload(levelNumIfDlcType) {}

float ProgressDescription::GetProgress() const { return asyncOp ? asyncOp->value : 0.0f; }

AllProgressDescription::AllProgressDescription(int dlcLevelStart, int totalDlcLevels) {
    // The 5 stands for the fixed records added below. The clamp keeps a negative level count from
    // becoming a huge unsigned size; the loop then adds no level records.
    progressDescriptions.reserve(static_cast<size_t>(5 + std::max(0, totalDlcLevels)));
    progressDescriptions.emplace_back(AsyncTaskType::VersionDownload, -1);
    progressDescriptions.emplace_back(AsyncTaskType::ManifestDownload, -1);
    progressDescriptions.emplace_back(AsyncTaskType::CrcDownload, -1);
    progressDescriptions.emplace_back(AsyncTaskType::CrcLoadFromDisk, -1);
    progressDescriptions.emplace_back(AsyncTaskType::SharedDlc, -1);
    // With dlcLevelStart 11 and totalDlcLevels 3, levels 11, 12 and 13 land at indices 5, 6 and 7.
    for (int i = 0; i < totalDlcLevels; ++i) progressDescriptions.emplace_back(AsyncTaskType::DownloadDlc, dlcLevelStart + i);
}

ProgressDescription* AllProgressDescription::GetProgressDescByIdentifier(AsyncTaskType taskType,
                                                                         int levelNumIfDlcDownload) {
    for (ProgressDescription& record : progressDescriptions) {
        if (record.TaskType() != taskType) continue;
        // The other types occur once in the table, so the level argument is ignored for them.
        if (taskType != AsyncTaskType::DownloadDlc) return &record;
        if (levelNumIfDlcDownload > 0 && record.LevelNumIfDlcDownload() == levelNumIfDlcDownload) return &record;
    }
    return nullptr;
}

float AllProgressDescription::GetOverallProgress() const {
    if (!CurrentTaskDescription || progressDescriptions.empty()) return 0.0f;
    const ProgressDescription* first = progressDescriptions.data();
    const ProgressDescription* last = first + progressDescriptions.size();
    // A pointer outside this vector, such as one carried along when the table is copied, counts as
    // no current task.
    if (CurrentTaskDescription < first || CurrentTaskDescription >= last) return 0.0f;
    const auto index = static_cast<float>(CurrentTaskDescription - first);
    // With 3 levels there are 8 records; a manifest request (index 1) at 0.5 gives (0.5 + 1) / 8 =
    // 0.1875. Earlier records count in full by position, whatever their IsDone says.
    return (CurrentTaskDescription->GetProgress() + index) / static_cast<float>(progressDescriptions.size());
}

ProgressDescription* AllProgressDescription::beginTask(AsyncTaskType taskType, int levelNum,
                                                      std::shared_ptr<const engine::WebProgress> progress) {
    ProgressDescription* record = GetProgressDescByIdentifier(taskType, levelNum);
    // When nothing matches this becomes null, so the overall progress reads 0 and the request's
    // progress is attached nowhere.
    CurrentTaskDescription = record;
    if (record) record->asyncOp = std::move(progress);
    return record;
}

void AllProgressDescription::taskFailed() {
    HasConnectionError = true;
    CurrentTaskDescription = nullptr;
}

}  // namespace Quenmark::DLC
