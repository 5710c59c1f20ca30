/*
 * Packs level templates and their assets into archives and writes them with a manifest, a checksum
 * list and a version text. buildDlcPack first builds every archive in memory, the shared one in
 * front and then the levels in ascending order, while it fills the manifest alongside. A second
 * pass computes each checksum and writes each archive; the manifest, list and version follow. The
 * helpers report failure by returning false with the error text set, and the first failure ends
 * the run.
 */
#include "tools/dlcpack/DlcPack.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "engine/assets/AssetArchive.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/dlc/Crc32.h"
#include "game/dlc/CrcData.h"
#include "game/dlc/DlcDescriptor.h"
#include "game/dlc/VersionControl.h"

namespace fs = std::filesystem;

namespace {

// One spelling serves as template name, input file stem, asset folder, placeholder root and
// manifest entry, so a change here moves all of them together.
std::string levelName(int level) { return "Level " + std::to_string(level); }

// Every regular file below `folder`, by its '/'-separated path relative to it, in name order.
std::vector<std::pair<std::string, fs::path>> filesBelow(const fs::path& folder) {
    std::vector<std::pair<std::string, fs::path>> files;
    std::error_code ec;
    // A missing folder counts as an empty one, which makes the shared folder and the per-level
    // asset folders optional.
    if (!fs::is_directory(folder, ec)) return files;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec)) files.emplace_back(fs::relative(it->path(), folder).generic_string(), it->path());
    }
    // Directory iteration has no guaranteed order; sorting gives the archive entries the same
    // order on every run and machine, and with it the same bytes.
    std::sort(files.begin(), files.end());
    return files;
}

bool addFolder(engine::ArchiveWriter& writer, const fs::path& folder, std::string& error) {
    for (const auto& [entry, file] : filesBelow(folder)) {
        if (!writer.addFromDisk(entry, file)) {
            error = "could not add " + file.string();
            return false;
        }
    }
    return true;
}

std::shared_ptr<engine::Template> placeholderTemplate(int level) {
    engine::World world;
    engine::GameObject* root = world.createObject(levelName(level));
    // The cake hangs below the root's transform, so the template made from the root takes it in.
    world.createObject("Cake", root->transform())->transform()->setLocalPosition(engine::Vec3(0.0f, 0.2f, 0.0f));
    return engine::Template::fromObject(root);
}

bool writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test flushes the buffered bytes, so a disk that fills up at the last
    // moment is noticed too. A file that never opened also fails here.
    out.close();
    if (!out) {
        error = "could not write " + file.string();
        return false;
    }
    return true;
}

bool writeText(const fs::path& file, const std::string& text, std::string& error) {
    return writeBytes(file, std::vector<std::uint8_t>(text.begin(), text.end()), error);
}

// A finished archive held in memory until the second pass writes it.
struct Packed {
    std::string name;  // "level+101.gpkg"
    std::vector<std::uint8_t> bytes;
};

}  // namespace

bool buildDlcPack(const DlcPackOptions& options, std::string& error) {
    // A count of 0 is allowed and gives a pack with only the shared archive. The version is
    // checked next, before the output folder is created, so a refusal leaves the disk untouched.
    if (options.levelCount < 0 || options.firstLevel <= 0) {
        error = "the level range must start above 0";
        return false;
    }
    // The game takes only what passes this check; anything else would read as a failed request on every device.
    if (!options.version.empty() && !Quenmark::DLC::VersionControl::IsVersionText(options.version)) {
        error = "the version must be one line of at most " +
                std::to_string(Quenmark::DLC::VersionControl::MAX_VERSION_TOKEN) +
                " printable characters, not only blanks and without < or >";
        return false;
    }
    const fs::path folder = options.output / "Android";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "could not create " + folder.string() + ": " + ec.message();
        return false;
    }

    // Entry 0 is the shared archive and entry i the level firstLevel + i - 1; the checksum loop
    // below relies on this order.
    std::vector<Packed> archives;
    engine::ArchiveManifest manifest;
    {
        engine::ArchiveWriter shared;
        if (!options.input.empty() && !addFolder(shared, options.input / "shared", error)) return false;
        // Added even without an input folder, so the shared archive has at least this one entry.
        shared.addText("shared.txt", "Content shared by the downloadable levels.\n");
        archives.push_back({"shared.gpkg", shared.toBytes()});
        manifest.archives.push_back({"shared.gpkg", {}, {}});
    }
    for (int i = 0; i < options.levelCount; ++i) {
        const int level = options.firstLevel + i;
        const std::string name = levelName(level);
        engine::ArchiveWriter writer;
        const fs::path templateFile = options.input.empty() ? fs::path() : options.input / (name + ".template.json");
        if (!templateFile.empty() && fs::is_regular_file(templateFile, ec)) {
            if (!writer.addFromDisk(name + ".template.json", templateFile) ||
                !addFolder(writer, options.input / name, error)) {
                // addFolder has set its own message when it was the one to fail. Only a failed
                // template read leaves the text empty, provided the caller passed it in empty.
                if (error.empty()) error = "could not read " + templateFile.string();
                return false;
            }
        } else if (options.placeholders) {
            std::shared_ptr<engine::Template> t = placeholderTemplate(level);
            if (!t || !writer.addTemplate(name, *t)) {
                error = "could not make the placeholder of " + name;
                return false;
            }
        } else {
            error = "no template " + templateFile.string();
            return false;
        }
        const std::string archiveName = Quenmark::DLC::DLC_Descriptor::ArchiveName(level);
        archives.push_back({archiveName, writer.toBytes()});
        // Each level's manifest entry names its template and its dependency on the shared archive.
        manifest.archives.push_back({archiveName, {name}, {"shared.gpkg"}});
    }

    const Quenmark::DLC::Crc32 crc32;
    Quenmark::DLC::DescriptionOfOriginalCrcData crcList;
    for (int i = 0; i < static_cast<int>(archives.size()); ++i) {
        const Packed& archive = archives[static_cast<size_t>(i)];
        // Empty bytes are taken as a failed build; archives earlier in the list have been written
        // by then.
        if (archive.bytes.empty()) {
            error = "could not build " + archive.name;
            return false;
        }
        // The list names level archives with a blank where the file name has the plus sign.
        const std::string listed = i == 0 ? archive.name
                                          : Quenmark::DLC::DescriptionOfOriginalCrcData::LevelFileName(
                                                options.firstLevel + i - 1);
        // The checksum covers the very bytes written on the next line, so the list and the files
        // agree.
        crcList.crcs.push_back({crc32.ComputeChecksum(archive.bytes), listed});
        if (!writeBytes(folder / archive.name, archive.bytes, error)) return false;
    }

    // The manifest travels in an archive of its own, which is listed neither in the manifest nor
    // in the checksum list.
    engine::ArchiveWriter manifestArchive;
    manifestArchive.addManifest(manifest);
    const std::vector<std::uint8_t> manifestBytes = manifestArchive.toBytes();
    if (manifestBytes.empty()) {
        error = "could not build dlc.gpkg";
        return false;
    }
    const std::string crcText = crcList.ToJson();
    std::string version = options.version;
    if (version.empty()) {
        char text[16];
        // The checksum of the whole list stands for all the archives, since a changed checksum or
        // name in it changes the text. Zero padding keeps the length fixed: 0xbeef gives
        // "v-0000beef".
        std::snprintf(text, sizeof text, "%08x", crc32.ComputeChecksum(std::vector<std::uint8_t>(crcText.begin(), crcText.end())));
        version = std::string("v-") + text;
    }
    // The && chain stops at the first failure, so version.txt is written last and keeps its old
    // content if anything before it fails.
    return writeBytes(folder / "dlc.gpkg", manifestBytes, error) && writeText(folder / "crc.txt", crcText, error) &&
           writeText(folder / "version.txt", version, error);
}
