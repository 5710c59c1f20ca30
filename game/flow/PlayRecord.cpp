/*
 * Keeps a single list for the whole run, created on first use; all() returns it live, not copied.
 */
#include "game/flow/PlayRecord.h"

namespace {

std::vector<PlayedLevel>& records() {
    static std::vector<PlayedLevel> list;
    return list;
}

}  // namespace

void PlayRecord::add(const PlayedLevel& level) { records().push_back(level); }
const std::vector<PlayedLevel>& PlayRecord::all() { return records(); }
void PlayRecord::clear() { records().clear(); }
