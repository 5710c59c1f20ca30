/*
 * Bakes the content folder into the game's resource tree and, if asked, a second tree of
 * downloadable levels. The content is read and its colours checked before either tree is opened.
 * One pass over the areas then writes the level tables and the built-in levels; the summary
 * tables, sounds, UI art and shared assets follow. The downloadable levels are built last, from
 * the same slots and shared assets. Each step reports failure through `error`, and the first one
 * ends the bake.
 */
#include "tools/cakebake/Bake.h"

#include <fstream>

#include "engine/anim/AnimComponents.h"
#include "engine/assets/BinaryJson.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiArt.h"
#include "game/cake/CakeTypes.h"
#include "game/decoration/EffectComponents.h"
#include "game/decoration/ToolSoundClips.h"
#include "tools/cakebake/AssetFiles.h"
#include "tools/cakebake/Catalogue.h"
#include "tools/cakebake/CueSounds.h"
#include "tools/cakebake/JsonText.h"
#include "tools/cakebake/LevelBuilder.h"
#include "tools/cakebake/OutputTree.h"
#include "tools/cakebake/PaletteCheck.h"
#include "tools/cakebake/PngFile.h"
#include "tools/cakebake/Recipe.h"
#include "tools/cakebake/SharedAssets.h"
#include "tools/cakebake/SoundSynth.h"

namespace cakebake {
namespace {

bool writeSounds(OutputTree& out, std::string& error) {
    for (int i = 0; i < TOOL_CLIP_COUNT; ++i) {
        // The clip and its file name are paired by index alone, so toolClip and TOOL_SOUND_CLIPS
        // must keep the same order.
        const std::vector<std::uint8_t> wav = encodeWav(toolClip(i));
        if (!out.write(std::string(TOOL_SOUND_CLIPS[static_cast<size_t>(i)]) + ".wav", wav, error)) return false;
    }
    for (int i = 0; i < CUE_COUNT; ++i) {
        // The cast relies on the cues being numbered from 0 without gaps up to CUE_COUNT.
        const Cue cue = static_cast<Cue>(i);
        if (!out.write("Sounds/" + cueName(cue) + ".wav", encodeWav(cueSound(cue)), error)) return false;
    }
    return true;
}

// The UI art, painted once here so that the game only decodes it.
bool writeUiArt(OutputTree& out, std::string& error) {
    for (const std::string& name : engine::UiArt::names()) {
        const std::shared_ptr<engine::Sprite> sprite = engine::UiArt::paint(name);
        const std::string path = std::string(engine::UiArt::kFolder) + name;
        const engine::Vec4 b = sprite->border;
        // The sprite names its texture by resource path without ".png", though the image is
        // written with it.
        const std::string json = "{\"texture\": " + jsonString(path) + ", \"border\": [" + jsonNumber(b.x) + ", " +
                                 jsonNumber(b.y) + ", " + jsonNumber(b.z) + ", " + jsonNumber(b.w) +
                                 "], \"pixelsPerUnit\": " + jsonNumber(sprite->pixelsPerUnit) + "}\n";
        if (!out.write(path + ".png", encodePng(*sprite->texture), error) ||
            !out.write(path + ".sprite.json", json, error))
            return false;
    }
    return true;
}

std::string recipesText(const std::vector<const LevelSlot*>& slots) {
    std::string text =
        "# The levels as baked, one per line in the content format with colours as #RRGGBB.\n"
        "# Layer k (from 1) of a level is tier k; designs and tiers: tools/cakebake/Design.h, CakeTiers.h.\n";
    // Each level line follows a comment with its template path, so a line can be traced to the
    // file baked from it.
    for (const LevelSlot* s : slots) text += "# " + s->templatePath() + "\n" + formatLevelLine(*s->recipe) + "\n";
    return text;
}

// Every level's colours, measured before anything is written: all levels too close are named at once.
bool checkContrast(const Content& content, const std::filesystem::path& reportFile, std::string& error) {
    std::vector<LevelContrast> measured;
    std::string problems;
    for (const AreaRecipe& area : content.areas)
        for (const LevelRecipe& level : area.levels) {
            // Downloadable areas are measured too, even when their levels aren't going to be
            // built.
            measured.push_back(measureContrast(level, content.palette));
            const std::string problem = contrastProblem(measured.back());
            if (!problem.empty()) problems += (problems.empty() ? "" : "; ") + problem;
        }
    if (!problems.empty()) {
        // With a problem found, the report isn't written; the message carries all the failing
        // levels, joined by "; ".
        error = problems;
        return false;
    }
    if (reportFile.empty()) return true;
    std::ofstream out(reportFile, std::ios::binary | std::ios::trunc);
    out << contrastReport(measured);
    // A failed open, write or flush all leave the stream in a failed state, so this one test
    // covers the three.
    if (out.flush()) return true;
    error = reportFile.string() + ": can't be written";
    return false;
}

}  // namespace

// The summary should come in fresh, as `areas` is counted up from the value it holds. After a
// failure it may be partly filled.
bool bake(const BakeOptions& options, BakeSummary& summary, std::string& error) {
    engine::registerRenderComponents();
    engine::registerPhysicsComponents();
    engine::registerAnimComponents();
    registerCakeTypes();
    registerEffectComponents();

    const auto content = readContent(options.content, error);
    if (!content || !checkContrast(*content, options.report, error)) return false;
    SharedAssets shared(content->palette);

    OutputTree resources(options.resources);
    std::string areasTable = "table,starToEnter";
    std::vector<const LevelSlot*> builtIn, downloadable;
    std::vector<std::vector<LevelSlot>> slotsByArea;
    // Filled completely before the loops below, which keep pointers to these slots for the recipe
    // lists: adding to or reordering slotsByArea later would leave them dangling. Index a here
    // matches index a in content->areas.
    for (const AreaRecipe& area : content->areas) slotsByArea.push_back(slotsOf(area));

    // The downloadable areas' tables ship with the game, so that their tiles show before anything is
    // downloaded; only the levels themselves come from the content server.
    std::string downloadableTable = "table,starToEnter";
    for (size_t a = 0; a < content->areas.size(); ++a) {
        const AreaRecipe& area = content->areas[a];
        const std::string table = "Levels/Area " + std::to_string(area.number);
        (area.downloadable ? downloadableTable : areasTable) += "\n" + table + "," + std::to_string(area.starToEnter);
        if (!resources.write(table + ".csv", levelTable(slotsByArea[a]), error)) return false;
        // Only the table of a downloadable area goes into this tree, and such an area doesn't
        // count in summary.areas.
        if (area.downloadable) continue;
        for (const LevelSlot& slot : slotsByArea[a]) {
            auto level = buildLevel(slot, shared, error);
            // Built in, a level loads from the binary form; downloads keep the text form their archives name.
            if (!level || !resources.write(slot.templatePath() + std::string(engine::json::kBinaryTemplateExtension),
                                           binaryDocument(level->templateJson), error))
                return false;
            for (const AssetFile& f : level->files)
                if (!resources.write(f.file, f.bytes, error)) return false;
            builtIn.push_back(&slot);
        }
        ++summary.areas;
    }
    // The area tables and recipe list are complete only after the loop above, and finish has to
    // follow the last write. The chain stops at the first step that fails, leaving its message in
    // `error`.
    if (!resources.write("Levels/Areas.csv", areasTable, error) ||
        !resources.write("Levels/Downloadable Areas.csv", downloadableTable, error) ||
        !resources.write("Levels/Recipes.txt", recipesText(builtIn), error) || !writeSounds(resources, error) ||
        !writeUiArt(resources, error) ||
        !shared.writeUsed(resources, "", error) || !resources.finish(error))
        return false;
    summary.levels = static_cast<int>(builtIn.size());
    summary.files = resources.fileCount();

    // Without a folder for them, the downloadable levels are never built, and their count in the
    // summary stays as it was.
    if (options.downloadable.empty()) return true;
    // Laid out for dlcpack: each level's template and files go to its own archive, the rest to the
    // shared one. Paths inside stay resource paths, so the templates read the same from either.
    OutputTree dlc(options.downloadable);
    for (size_t a = 0; a < content->areas.size(); ++a) {
        if (!content->areas[a].downloadable) continue;
        for (const LevelSlot& slot : slotsByArea[a]) {
            auto level = buildLevel(slot, shared, error);
            // The number alone names the level's files here: level 41 gives "Level
            // 41.template.json" and the folder "Level 41/". Downloadable levels therefore need
            // distinct numbers, even across areas.
            const std::string name = "Level " + std::to_string(slot.recipe->number);
            if (!level || !dlc.write(name + ".template.json", level->templateJson, error)) return false;
            for (const AssetFile& f : level->files)
                if (!dlc.write(name + "/" + f.file, f.bytes, error)) return false;
            downloadable.push_back(&slot);
        }
    }
    if (!dlc.write("shared/Levels/Downloadable Recipes.txt", recipesText(downloadable), error) ||
        !shared.writeUsed(dlc, "shared/", error) || !dlc.finish(error))
        return false;
    summary.downloadableLevels = static_cast<int>(downloadable.size());
    // Added to the resource tree's count, so `files` covers both trees.
    summary.files += dlc.fileCount();
    return true;
}

}  // namespace cakebake
