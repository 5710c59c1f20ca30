#pragma once
#include <string_view>

namespace Quenmark::DLC {

// Diagnostics of the download subsystem.
class Logger {
public:
    // One line per condition that holds, in this order.
    static void LogDownloadCondition(bool mandatoryDlCondition, bool nDayCondition, bool contdContition);
    // Lists the download folder: its subfolders (there should be none) and its files.
    static void LogDlcFiles();

    // An information (or warning) line, written only when the area's switch is on.
    static void info(bool enabled, std::string_view line);
    static void warning(bool enabled, std::string_view line);
};

}  // namespace Quenmark::DLC
