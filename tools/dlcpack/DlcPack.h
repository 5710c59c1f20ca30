#pragma once
#include <filesystem>
#include <string>

// Builds a content-server folder for the downloadable levels:
//   <out>/Android/version.txt   the version identifier, as given (by default one without a line break)
//   <out>/Android/dlc.gpkg      the manifest archive
//   <out>/Android/crc.txt       the CRC list of the archives below
//   <out>/Android/shared.gpkg   content shared by all levels
//   <out>/Android/level+N.gpkg  one per level, holding the template "Level N"
// The same input gives the same bytes.
struct DlcPackOptions {
    // Holds "Level N.template.json" per level, optionally a folder "Level N/" with that level's assets
    // and a folder "shared/" with the shared archive's files (entries keep their paths below the folder).
    std::filesystem::path input;
    std::filesystem::path output;
    int firstLevel = 101;
    int levelCount = 100;
    // Levels without a template in `input` get a small placeholder: an object "Level N" with a cake child.
    bool placeholders = false;
    // Empty: derived from the archives' checksums, so it changes exactly when the content does. Otherwise it
    // must be a version text the game takes (VersionControl::IsVersionText), or nothing is written.
    std::string version;
};

// False with `error` set when an input is missing or unreadable, the version is refused or an output can't
// be written.
bool buildDlcPack(const DlcPackOptions& options, std::string& error);
