#pragma once
#include <optional>
#include <string>
#include <vector>

#include "tools/cakebake/AssetFiles.h"
#include "tools/cakebake/Catalogue.h"
#include "tools/cakebake/SharedAssets.h"

namespace cakebake {

// A level ready to write: its template and the files only it uses (its cream materials, and the
// baked colours and cream meshes of its pre-iced layers under its data folder).
struct BuiltLevel {
    std::string templateJson;
    std::vector<AssetFile> files;
};

// Builds the level as live objects, the way the game lays a level out, runs the level preparation
// (vertex grids, phase list, icing targets) and writes the tree as a template:
//   Level N           PhaseManager
//     Cake            Sponge k (Body k hidden: the preview's cake body), Cream k (MorfMesh, drips)
//     Axis            the turntable axis the drop rigs centre on
//     Drop k          PhaseController_Drop, its rig, indicator and camera pose (from the second layer on)
//     Piping k        PhaseController_Icing and its collider (switched off for a pre-iced layer)
//     Smoothing k     PhaseController_Flattening and its collider
//     Board Film      BoardFilm, when the recipe asks for it
// None, with `error` set, when the engine reports a problem.
std::optional<BuiltLevel> buildLevel(const LevelSlot& slot, SharedAssets& shared, std::string& error);

}  // namespace cakebake
