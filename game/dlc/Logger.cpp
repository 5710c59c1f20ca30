/*
 * Writes the download subsystem's diagnostics to the engine log. The info and warning helpers obey
 * a switch passed by the caller, while the two larger reports write regardless, so their callers
 * decide whether to run them.
 */
#include "game/dlc/Logger.h"

#include <string>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "game/dlc/DlcManager.h"

namespace Quenmark::DLC {

void Logger::info(bool enabled, std::string_view line) {
    if (enabled) engine::Log::info(line);
}

void Logger::warning(bool enabled, std::string_view line) {
    if (enabled) engine::Log::warning(line);
}

void Logger::LogDownloadCondition(bool mandatoryDlCondition, bool nDayCondition, bool contdContition) {
    // The conditions are tested independently, so one call can print three lines or none.
    if (mandatoryDlCondition) engine::Log::info("<color='yellow'>mandatory check passed, we must download dlc</color>");
    if (nDayCondition) engine::Log::info("<color='yellow'>N day check passed, we must download dlc</color>");
    if (contdContition) engine::Log::info("<color='yellow'>contineuous check passed, we must download dlc</color>");
}

void Logger::LogDlcFiles() {
    namespace fs = std::filesystem;
    const fs::path folder = DlcManager::DiskDlcFolder();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        engine::Log::info("<color='red'>No DLC folder!</color>");
        return;
    }
    engine::Log::info("<color='green'>DLC folder found!</color>");
    // Names are gathered before printing so that folders and files come out as two separate
    // blocks, whatever order the directory yields them in.
    std::vector<std::string> folders, files;
    // If the folder cannot be opened for listing, the iterator starts at its end and both lists
    // stay empty.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        // Whatever is not a directory is listed as a file, including a leftover "incoming.tmp"
        // from an interrupted write.
        if (entry.is_directory(ec)) folders.push_back(entry.path().filename().string());
        else files.push_back(entry.path().filename().string());
    }
    if (!folders.empty()) {
        engine::Log::info(
            "<color='yellow'>We have not created any folder inside data folder, yet it is there! Lets log their "
            "names</color>");
        for (const std::string& name : folders)
            engine::Log::info("<color='yellow'>folder name inside data folder: " + name + "</color>");
        engine::Log::info("<color='yellow'>dlc folder's inside possible folder check done</color>");
    }
    // Subfolders alone do not count: a folder that holds only those is still reported as having no
    // files.
    if (files.empty()) {
        engine::Log::info("<color='red'>There is no files inside dlc folder!</color>");
        return;
    }
    engine::Log::info("<color='green'>let us print all dlc file's names.</color>");
    for (const std::string& name : files)
        engine::Log::info("<color='green'>inside dlc folder there is this file: " + name + "</color>");
    engine::Log::info("<color='green'>dlc folder's inside all dlc file printing done</color>");
}

}  // namespace Quenmark::DLC
