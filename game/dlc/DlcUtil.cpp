/*
 * Holds the file steps that put a download in place, along with loading a manifest and switching
 * objects on and off. WriteFileReplacing starts from bytes in memory and ReplaceWithFile from a
 * file already on disk; both end in syncAndRename, so the real name changes only after the data
 * has been flushed.
 */
#include "game/dlc/DlcUtil.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/assets/AssetArchive.h"
#include "engine/core/GameObject.h"
#include "game/dlc/Logger.h"

namespace Quenmark::DLC {

namespace {

// Flushes and closes `fd` (the file `temporary`), then renames it over `file`; the temporary file is
// gone afterwards whatever happens.
bool syncAndRename(int fd, const std::filesystem::path& temporary, const std::filesystem::path& file,
                   std::string& error) {
    // Flushed before the rename, or a power cut could leave the real name on a file whose data
    // never reached the disk. The error number is saved at once because close may overwrite it.
    // The descriptor is closed here in either case, so callers must not close it again.
    const bool synced = ::fsync(fd) == 0;
    const int syncError = errno;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        error = std::strerror(synced ? errno : syncError);
        ::unlink(temporary.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        // Taken before the removal below, which reuses ec.
        error = ec.message();
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<engine::ArchiveManifest> DlcUtil::LoadManifestFromFile(const std::filesystem::path& diskUrl,
                                                                       bool logEnabled, std::string& error) {
    Logger::info(logEnabled, "<color='green'>opening manifest archive: " + diskUrl.string() + "</color>");
    std::shared_ptr<engine::AssetArchive> archive = engine::AssetArchive::open(diskUrl);
    if (!archive) {
        error = "could not open the archive " + diskUrl.string();
        return nullptr;
    }
    Logger::info(logEnabled, "<color='green'>manifest archive opened, taking the manifest.</color>");
    std::shared_ptr<engine::ArchiveManifest> manifest = archive->loadManifest();
    // Comes before the null check so that the archive is released on both paths.
    archive->unload();  // the manifest is a plain record; the archive is not needed any more
    if (!manifest) {
        error = "the archive " + diskUrl.string() + " holds no manifest";
        return nullptr;
    }
    Logger::info(logEnabled, "<color='green'>manifest taken from the archive.</color>");
    return manifest;
}

void DlcUtil::SetActiveCustom(engine::GameObject* g, bool isActive) {
    // A null object is ignored. An object under an inactive parent already counts as inactive, so
    // a request to hide it leaves its own flag unchanged.
    if (g && g->activeInHierarchy() != isActive) g->setActive(isActive);
}

bool DlcUtil::EnsureFolderOf(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    const std::filesystem::path folder = file.parent_path();
    // A bare file name has no parent folder, and nothing needs creating.
    if (folder.empty() || std::filesystem::is_directory(folder, ec)) return true;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return true;
}

bool DlcUtil::WriteFileReplacing(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                                 std::string& error) {
    const std::filesystem::path temporary = IncomingFileFor(file);
    // The folder must exist already, as EnsureFolderOf ensures. O_TRUNC discards what an
    // interrupted run left under this name.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    size_t written = 0;
    while (written < bytes.size()) {
        // A write may take fewer bytes than offered: if 4096 of 10000 are taken, the next round
        // offers the remaining 5904.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no error number, so EIO is reported instead.
            error = std::strerror(n < 0 ? errno : EIO);
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return syncAndRename(fd, temporary, file, error);
}

std::filesystem::path DlcUtil::IncomingFileFor(const std::filesystem::path& file) {
    // The same folder keeps the rename within one file system. Files in one folder share this
    // name, so their writes must not overlap.
    return file.parent_path() / "incoming.tmp";
}

bool DlcUtil::ReplaceWithFile(const std::filesystem::path& file, const std::filesystem::path& incoming,
                              std::string& error) {
    // Opened just to have a descriptor to flush; the contents are not read.
    const int fd = ::open(incoming.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        ::unlink(incoming.c_str());
        return false;
    }
    return syncAndRename(fd, incoming, file, error);
}

}  // namespace Quenmark::DLC
