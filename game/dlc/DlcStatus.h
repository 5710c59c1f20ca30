#pragma once
#include <string>
#include <vector>

namespace Quenmark::DLC {

// What the run report says about the downloadable levels.
struct DlcStatus {
    bool running = false;   // a run of the start-up sequence is under way
    bool complete = false;  // a complete copy is stored
    std::string version;    // the stored copy's version identifier
    std::vector<int> storedLevels;  // levels whose archive is on the device and flagged, ascending
};

}  // namespace Quenmark::DLC
