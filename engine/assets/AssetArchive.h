#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/ResourceSource.h"
#include "engine/core/Asset.h"

namespace engine {

class Template;

// What a manifest archive lists: the archives of the content server, with the templates each holds and
// the archives it needs loaded first. Stored as "manifest.json" (format in docs/content.md).
struct ArchiveManifest {
    struct Entry {
        std::string name;                       // "level+101.gpkg"
        std::vector<std::string> templates;     // "Level 101"
        std::vector<std::string> dependencies;  // "shared.gpkg"
    };
    std::vector<Entry> archives;

    const Entry* find(std::string_view archiveName) const;
    std::string toJson() const;
    // Null with `error` set when the text is not a manifest.
    static std::shared_ptr<ArchiveManifest> parse(std::string_view json, std::string& error);
};

// A ".gpkg" asset archive (a zip file): named templates ("<name>.template.json") and the assets they use,
// stored under their resource paths. Assets a template names are looked up in its own archive first, then
// in the other open archives, then in the resources. Every entry is checked when the archive opens: names
// that climb out (".."), absolute names, encrypted entries, sizes over 256 MiB or compression ratios that
// look like a bomb refuse the whole archive.
class AssetArchive final : public ResourceSource {
public:
    // Null with an error line when the file is missing, truncated, not a zip or refused.
    static std::shared_ptr<AssetArchive> open(const std::filesystem::path& file);
    static std::shared_ptr<AssetArchive> openMemory(std::vector<std::uint8_t> bytes, std::string name = "archive");
    // Releases every open archive. Templates and assets already taken from them stay usable.
    static void unloadAll();
    static int openCount();

    ~AssetArchive() override;
    void unload();
    bool loaded() const;
    const std::string& name() const { return name_; }

    std::shared_ptr<Template> loadTemplate(std::string_view name);
    std::vector<std::string> templateNames() const;
    // The manifest object of a manifest archive; null with an error line when it has none.
    std::shared_ptr<ArchiveManifest> loadManifest();
    bool hasManifest() const;

    template <class A>
    std::shared_ptr<A> load(std::string_view path) {
        return std::dynamic_pointer_cast<A>(load(path, A::kAssetType));
    }
    std::shared_ptr<Asset> load(std::string_view path, AssetType type);
    std::vector<std::string> entryNames() const;

    bool contains(const std::string& file) const override;
    std::optional<std::vector<std::uint8_t>> read(const std::string& file) const override;
    std::string describe() const override { return "archive " + name_; }

    struct Impl;

private:
    AssetArchive(std::unique_ptr<Impl> impl, std::string name);

    std::unique_ptr<Impl> impl_;
    std::string name_;
};

// Builds an archive in memory and writes it; entries keep the order they were added in and a fixed time
// stamp, so the same content gives the same bytes.
class ArchiveWriter {
public:
    // False (with an error line) for names isSafeResourcePath refuses or names already added.
    bool addFile(std::string entryName, std::vector<std::uint8_t> bytes);
    bool addText(std::string entryName, std::string_view text);
    bool addTemplate(std::string_view templateName, const Template& t);
    bool addManifest(const ArchiveManifest& manifest);
    // A file from disk (a tool copying the resource tree); false when unreadable.
    bool addFromDisk(std::string entryName, const std::filesystem::path& file);

    std::vector<std::uint8_t> toBytes() const;  // empty with an error line on failure
    bool save(const std::filesystem::path& file) const;

private:
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries_;
};

}  // namespace engine
