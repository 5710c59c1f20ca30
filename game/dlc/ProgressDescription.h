#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/WebRequest.h"

namespace Quenmark::DLC {

enum class AsyncTaskType : std::int32_t {
    VersionDownload = 0,
    ManifestDownload = 1,
    CrcDownload = 2,
    CrcLoadFromDisk = 3,
    DownloadDlc = 4,
    SharedDlc = 5,
};

// One task of the start-up sequence and the request currently serving it.
class ProgressDescription {
public:
    ProgressDescription(AsyncTaskType asyncTaskType, int levelNumIfDlcType);

    // The attached request's progress, 0 while none is attached.
    float GetProgress() const;
    // A request is attached and has not finished.
    bool IsInFlight() const { return asyncOp && !asyncOp->done; }

    AsyncTaskType TaskType() const { return taskType; }
    const std::string& TaskName() const { return taskName; }
    int LevelNumIfDlcDownload() const { return levelNumIfDlcDownload; }

    std::shared_ptr<const engine::WebProgress> asyncOp;
    bool IsDone = false;

private:
    AsyncTaskType taskType;
    std::string taskName;
    int levelNumIfDlcDownload;
};

// The progress table: the version file, manifest, CRC list, stored CRC list, shared archive, then one
// record per downloadable level in ascending order. Fixed at construction, so record pointers stay valid.
class AllProgressDescription {
public:
    AllProgressDescription(int dlcLevelStart, int totalDlcLevels);

    // The first matching record: for DownloadDlc the one of that level (only for levels above 0), for the
    // other types the record of the type. Null when nothing matches.
    ProgressDescription* GetProgressDescByIdentifier(AsyncTaskType taskType, int levelNumIfDlcDownload);
    // (current task's progress + its index) / number of records; 0 without a current task in the table.
    float GetOverallProgress() const;

    // What every worker does around a request: make the task's record current and attach the request's
    // progress; after a failure flag the connection error and clear the current task; after a success
    // clear the flag.
    ProgressDescription* beginTask(AsyncTaskType taskType, int levelNum,
                                   std::shared_ptr<const engine::WebProgress> progress);
    void taskFailed();
    void taskSucceeded() { HasConnectionError = false; }

    std::vector<ProgressDescription> progressDescriptions;
    ProgressDescription* CurrentTaskDescription = nullptr;
    bool HasConnectionError = false;
};

}  // namespace Quenmark::DLC
