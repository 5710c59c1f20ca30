#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace engine {
class GameObject;
struct ArchiveManifest;
}  // namespace engine

namespace Quenmark::DLC {

class DlcUtil {
public:
    // The manifest of the manifest archive at `diskUrl`; null with `error` set when the archive does not
    // open or holds no manifest.
    static std::shared_ptr<engine::ArchiveManifest> LoadManifestFromFile(const std::filesystem::path& diskUrl,
                                                                         bool logEnabled, std::string& error);
    // Changes g's own active flag only when its state in the hierarchy differs.
    static void SetActiveCustom(engine::GameObject* g, bool isActive);

    // Replaces `file` with `bytes` as one step: written beside it under a temporary name, flushed, then
    // renamed over it, so a run cut short never leaves a half-written archive under the real name.
    static bool WriteFileReplacing(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                                   std::string& error);
    // The temporary name beside `file` that a download or a replacing write goes to first. It has no
    // "level" in it, so it never counts as a stored level archive.
    static std::filesystem::path IncomingFileFor(const std::filesystem::path& file);
    // Replaces `file` with the finished `incoming` file: flushed, then renamed over it.
    static bool ReplaceWithFile(const std::filesystem::path& file, const std::filesystem::path& incoming,
                                std::string& error);
    // Creates the folder of `file` when missing; false with `error` set when that fails.
    static bool EnsureFolderOf(const std::filesystem::path& file, std::string& error);
};

}  // namespace Quenmark::DLC
