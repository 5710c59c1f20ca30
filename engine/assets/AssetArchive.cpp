/*
 * Opens zip archives held in memory, serves their entries as bytes or assets, and writes new
 * archives and their manifests. openMemory checks the whole entry table before it registers an
 * archive, so the reading methods rely on names and sizes that have passed. Two process-wide lists
 * track archives: one of raw pointers to the open ones, used for lookups across archives, and one
 * that owns them until unloadAll. Unloading closes the zip and frees its bytes but leaves the
 * object usable as an empty shell. The writer collects entries first and builds the zip in one go
 * in toBytes.
 */
#include "engine/assets/AssetArchive.h"

#include <zip.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/assets/AssetScope.h"
#include "engine/assets/JsonFields.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// The limits for reading, in bytes except for the entry count. Error messages below spell out 256
// MiB, 1 GiB and 512 MiB as text, so change both together.
constexpr std::uint64_t kMaxEntryBytes = 256u << 20;
constexpr std::uint64_t kMaxTotalBytes = 1ull << 30;
constexpr std::uint64_t kMaxArchiveBytes = 512u << 20;
constexpr std::uint64_t kMaxEntries = 1u << 16;
// Deflate can't do much better than about 1000:1, so ratios like that only come from crafted data;
// real content (meshes, JSON, PNG) stays far below 100:1.
constexpr std::uint64_t kMaxRatio = 100;
// Entries that unpack to less than 1 MiB skip the ratio check: a short, repetitive text can
// compress very well and still costs little memory.
constexpr std::uint64_t kRatioCheckFrom = 1u << 20;
constexpr const char* kManifestEntry = "manifest.json";
constexpr const char* kTemplateSuffix = ".template.json";
constexpr time_t kFixedTime = 1577836800;  // 2020-01-01, so archives of the same content are byte-identical

// Raw pointers without ownership; unload removes an archive's pointer, and the destructor calls
// unload, so none outlives its archive. The list is allocated once and not destroyed, so archives
// that die during program exit can still take themselves out.
std::vector<AssetArchive*>& openArchives() {
    static auto* list = new std::vector<AssetArchive*>;
    return *list;
}
// The open archives are kept alive until unloadAll, as loaded archives are in the engine we stand for.
std::vector<std::shared_ptr<AssetArchive>>& heldArchives() {
    // unload doesn't touch this list, so an unloaded archive still exists as an object, without
    // its bytes, until unloadAll drops it.
    static auto* list = new std::vector<std::shared_ptr<AssetArchive>>;
    return *list;
}

// Copies the text, because the pointer belongs to the error object and is no longer valid once
// that is finalised.
std::string zipMessage(zip_error_t* error) {
    const char* s = zip_error_strerror(error);
    return s ? s : "unknown zip error";
}

bool endsWith(std::string_view s, std::string_view suffix) {
    // The length test comes first, since the unsigned subtraction would wrap around for a string
    // shorter than the suffix.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

// Everything that exists only while the archive is open. The zip handle reads straight from the
// byte vector, so the vector must neither change nor go away before the handle is discarded.
struct AssetArchive::Impl {
    // Position in the zip and unpacked size, as found by index; read sizes its buffer from this.
    struct Entry {
        zip_uint64_t index;
        std::uint64_t size;
    };

    // Makes this archive the one source of its scope and decides where else an asset may come
    // from.
    class Scope final : public AssetScope {
    public:
        explicit Scope(const AssetArchive* owner) : owner_(owner) {}
        std::vector<const ResourceSource*> sources() const override { return {owner_}; }
        // Asks the other open archives in the order they were opened and takes the first hit, then
        // turns to Resources. Closed archives are skipped.
        std::shared_ptr<Asset> fallback(std::string_view path, AssetType type) override {
            for (AssetArchive* other : openArchives())
                if (other != owner_ && other->impl_ && other->impl_->zip)
                    if (auto a = other->impl_->scope.load(path, type, false)) return a;
            return Resources::load(path, type);
        }
        // A level needs a few small images; an archive of huge ones is refused before it fills memory.
        std::size_t decodedBudget() const override { return std::size_t{128} << 20; }

    private:
        const AssetArchive* owner_;
    };

    std::vector<std::uint8_t> bytes;
    zip_t* zip = nullptr;
    std::unordered_map<std::string, Entry> entries;
    std::vector<std::string> order;
    Scope scope;

    explicit Impl(const AssetArchive* owner) : scope(owner) {}
    ~Impl() { close(); }
    // Can be called again without effect: unload and the destructor may both get here. The handle
    // goes first because it still points into the bytes.
    void close() {
        if (zip) zip_discard(zip);
        zip = nullptr;
        scope.clearCache();
        entries.clear();
        bytes.clear();
        // clear keeps the capacity, and the object may live on in the held list, so this asks for
        // the memory of the archive, up to 512 MiB, to be given back.
        bytes.shrink_to_fit();
    }

    // Checks every entry before anything is read from the archive.
    bool index(const std::string& name, std::string& error) {
        const zip_int64_t n = zip_get_num_entries(zip, 0);
        // The sign is tested before the cast, which would turn an error result of -1 into a huge
        // count.
        if (n < 0 || static_cast<std::uint64_t>(n) > kMaxEntries) {
            error = "too many entries";
            return false;
        }
        std::uint64_t total = 0;
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            // A successful stat may still lack fields, so the name and both sizes must be flagged
            // valid before they are used.
            if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
                !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) {
                error = "entry " + std::to_string(i) + " can't be read";
                return false;
            }
            std::string entry = st.name;
            // Folders are entries whose name ends in a slash. "levels/" is checked as "levels" and
            // then left out of the lookup table.
            const bool folder = !entry.empty() && entry.back() == '/';
            if (folder) entry.pop_back();
            std::string why;
            if (!isSafeResourcePath(entry, &why)) {
                error = "entry '" + std::string(st.name) + "' refused: " + why;
                return false;
            }
            if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
                error = "entry '" + entry + "' is encrypted";
                return false;
            }
            if (st.size > kMaxEntryBytes) {
                error = "entry '" + entry + "' would unpack to " + std::to_string(st.size >> 20) +
                        " MiB, over the 256 MiB limit";
                return false;
            }
            // Testing for a compressed size of 0 first avoids dividing by it. The division drops
            // the fraction: 100 MiB packed into 1 MiB gives 100 and passes, 101 MiB gives 101 and
            // is refused.
            if (st.size >= kRatioCheckFrom && (st.comp_size == 0 || st.size / st.comp_size > kMaxRatio)) {
                error = "entry '" + entry + "' has a compression ratio over " + std::to_string(kMaxRatio) +
                        ":1 (a zip bomb?)";
                return false;
            }
            // Each size is at most 256 MiB by now, so the sum can't overflow before the check
            // stops it. Four entries of 256 MiB add up to exactly 1 GiB and still pass.
            total += st.size;
            if (total > kMaxTotalBytes) {
                error = "entries would unpack to more than 1 GiB";
                return false;
            }
            if (folder) continue;
            // emplace refuses a name that is already there; with two entries of one name, a lookup
            // would have to pick one of them silently.
            if (!entries.emplace(entry, Entry{static_cast<zip_uint64_t>(i), st.size}).second) {
                error = "entry '" + entry + "' appears twice";
                return false;
            }
            order.push_back(entry);
        }
        return true;
    }
};

AssetArchive::AssetArchive(std::unique_ptr<Impl> impl, std::string name) : impl_(std::move(impl)), name_(std::move(name)) {}

AssetArchive::~AssetArchive() { unload(); }

// Takes over the bytes and returns an open, registered archive, or null after logging the reason.
// Registration comes last, so a refused archive never shows up in either list.
std::shared_ptr<AssetArchive> AssetArchive::openMemory(std::vector<std::uint8_t> bytes, std::string name) {
    auto fail = [&name](const std::string& why) {
        Log::error("Asset archive '" + name + "' couldn't be opened: " + why);
        return std::shared_ptr<AssetArchive>();
    };
    if (bytes.size() > kMaxArchiveBytes) return fail("larger than 512 MiB");
    // Even an empty zip has an end record of 22 bytes, so nothing shorter can be one.
    if (bytes.size() < 22) return fail("too short to be a zip archive (truncated?)");

    // Made in two steps because Impl needs the archive's address for its scope.
    std::shared_ptr<AssetArchive> archive(new AssetArchive(nullptr, name));
    archive->impl_ = std::make_unique<Impl>(archive.get());
    Impl& impl = *archive->impl_;
    // Must happen before the source is created, as the source keeps a pointer to this buffer.
    impl.bytes = std::move(bytes);

    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which the vector owns.
    zip_source_t* source = zip_source_buffer_create(impl.bytes.data(), impl.bytes.size(), 0, &error);
    if (!source) {
        const std::string why = zipMessage(&error);
        zip_error_fini(&error);
        return fail(why);
    }
    impl.zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!impl.zip) {
        const std::string why = zipMessage(&error);
        zip_error_fini(&error);
        // A failed open leaves the source with us; after a successful one it belongs to the zip
        // handle and goes with it.
        zip_source_free(source);
        return fail("not a valid zip archive (" + why + ")");
    }
    zip_error_fini(&error);
    std::string why;
    if (!impl.index(name, why)) {
        impl.close();
        return fail(why);
    }
    openArchives().push_back(archive.get());
    heldArchives().push_back(archive);
    return archive;
}

// Looks at the size before allocating, so an oversized file is refused without being read.
// openMemory does all further checks.
std::shared_ptr<AssetArchive> AssetArchive::open(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        Log::error("Asset archive '" + file.string() + "' couldn't be opened: no such file");
        return nullptr;
    }
    if (size > kMaxArchiveBytes) {
        Log::error("Asset archive '" + file.string() + "' couldn't be opened: larger than 512 MiB");
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<size_t>(size));
    // Fails on a short read too, for example when the file shrank after its size was taken.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        Log::error("Asset archive '" + file.string() + "' couldn't be read");
        return nullptr;
    }
    return openMemory(std::move(bytes), name);
}

// Leaves the list first, so that no other archive's fallback can find this one while it closes.
// Afterwards loaded is false and the reading methods return nothing. Calling it again does no
// harm.
void AssetArchive::unload() {
    std::erase(openArchives(), this);
    Resources::unmount(this);
    if (impl_) impl_->close();
}

void AssetArchive::unloadAll() {
    // Keep them alive while each one lets go, then drop our hold.
    auto held = std::move(heldArchives());
    heldArchives().clear();
    // Walks the moved list rather than the open one, from which unload erases entries during the
    // loop. An archive that a caller still holds survives this as a closed object.
    for (const auto& a : held) a->unload();
}

int AssetArchive::openCount() { return static_cast<int>(openArchives().size()); }

bool AssetArchive::loaded() const { return impl_ && impl_->zip; }

bool AssetArchive::contains(const std::string& file) const { return loaded() && impl_->entries.count(file) > 0; }

// A name that isn't in the archive gives nullopt without a log line; a released archive or a
// damaged entry is logged as well.
std::optional<std::vector<std::uint8_t>> AssetArchive::read(const std::string& file) const {
    if (!loaded()) {
        Log::error("Asset archive '" + name_ + "' was released; '" + file + "' can't be read");
        return std::nullopt;
    }
    auto it = impl_->entries.find(file);
    if (it == impl_->entries.end()) return std::nullopt;
    zip_file_t* f = zip_fopen_index(impl_->zip, it->second.index, 0);
    if (!f) {
        Log::error("Asset archive '" + name_ + "': entry '" + file + "' can't be opened: " +
                   zipMessage(zip_get_error(impl_->zip)));
        return std::nullopt;
    }
    // index has held this size to 256 MiB, which bounds the allocation.
    std::vector<std::uint8_t> bytes(static_cast<size_t>(it->second.size));
    const zip_int64_t got = bytes.empty() ? 0 : zip_fread(f, bytes.data(), bytes.size());
    std::uint8_t extra = 0;
    // Tries to read one byte past the declared size. An entry declared as 10 bytes must give 10
    // and then 0; an eleventh byte means the size was wrong. Reaching the end also makes libzip
    // compare the checksum, and a mismatch comes back as a negative result.
    const zip_int64_t more = zip_fread(f, &extra, 1);
    // Fetched before the close, which frees the error along with the file handle.
    const std::string why = got < 0 || more < 0 ? zipMessage(zip_file_get_error(f)) : "";
    zip_fclose(f);
    if (got != static_cast<zip_int64_t>(bytes.size()) || more != 0) {
        Log::error("Asset archive '" + name_ + "': entry '" + file + "' is damaged" + (why.empty() ? "" : ": " + why));
        return std::nullopt;
    }
    return bytes;
}

// Names in archive order, without folders.
std::vector<std::string> AssetArchive::entryNames() const { return loaded() ? impl_->order : std::vector<std::string>{}; }

// Looks here first through the scope, which can fall back to other archives and Resources, so the
// asset returned need not come from this archive.
std::shared_ptr<Asset> AssetArchive::load(std::string_view path, AssetType type) {
    std::string why;
    if (!isSafeResourcePath(path, &why)) {
        Log::error("Asset archive '" + name_ + "': path '" + std::string(path) + "' refused: " + why);
        return nullptr;
    }
    if (!loaded()) {
        Log::error("Asset archive '" + name_ + "' was released; '" + std::string(path) + "' can't be loaded");
        return nullptr;
    }
    return impl_->scope.load(path, type);
}

std::shared_ptr<Template> AssetArchive::loadTemplate(std::string_view name) {
    // Stops a missing template here, before the scope could find one of the same name elsewhere:
    // "enemies/orc" needs the entry "enemies/orc.template.json". For an unsafe name or a released
    // archive the test is skipped and load logs the fitting reason.
    if (loaded() && isSafeResourcePath(name) && !impl_->entries.count(std::string(name) + kTemplateSuffix)) {
        Log::error("Asset archive '" + name_ + "' holds no template named '" + std::string(name) + "'");
        return nullptr;
    }
    return std::dynamic_pointer_cast<Template>(load(name, AssetType::Template));
}

std::vector<std::string> AssetArchive::templateNames() const {
    std::vector<std::string> out;
    // "ui/menu.template.json" is listed as "ui/menu", the form that loadTemplate takes.
    for (const std::string& e : entryNames())
        if (endsWith(e, kTemplateSuffix)) out.push_back(e.substr(0, e.size() - std::string_view(kTemplateSuffix).size()));
    return out;
}

bool AssetArchive::hasManifest() const { return contains(kManifestEntry); }

// Reads the entry directly instead of through the scope, so another archive's manifest can't stand
// in for a missing one.
std::shared_ptr<ArchiveManifest> AssetArchive::loadManifest() {
    if (!hasManifest()) {
        Log::error("Asset archive '" + name_ + "' holds no manifest");
        return nullptr;
    }
    auto bytes = read(kManifestEntry);
    // read has already logged why.
    if (!bytes) return nullptr;
    std::string error;
    auto m = ArchiveManifest::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), error);
    if (!m) Log::error("Asset archive '" + name_ + "': manifest: " + error);
    return m;
}

// ---- manifest ----

const ArchiveManifest::Entry* ArchiveManifest::find(std::string_view archiveName) const {
    // The result points into the list and is valid until the list changes. With equal names the
    // first one wins.
    for (const Entry& e : archives)
        if (e.name == archiveName) return &e;
    return nullptr;
}

std::string ArchiveManifest::toJson() const {
    json::Json list = json::Json::array();
    for (const Entry& e : archives)
        list.push_back({{"name", e.name}, {"templates", e.templates}, {"dependencies", e.dependencies}});
    json::Json doc = {{"format", "frosting.manifest"}, {"version", 1}, {"archives", std::move(list)}};
    return json::dump(doc) + "\n";
}

// Returns null with the reason in error, and logs nothing itself; loadManifest adds the archive's
// name and logs it.
std::shared_ptr<ArchiveManifest> ArchiveManifest::parse(std::string_view text, std::string& error) {
    json::Json doc;
    if (!json::parse(text, doc, error)) return nullptr;
    if (!doc.is_object() || doc.value("format", "") != "frosting.manifest") {
        error = "not a manifest (format is not \"frosting.manifest\")";
        return nullptr;
    }
    // The contains test has to come first, because indexing a missing key would insert a null into
    // the document.
    if (!doc.contains("archives") || !doc["archives"].is_array() || doc["archives"].size() > json::kMaxListLength) {
        error = "\"archives\" must be a list";
        return nullptr;
    }
    // Appends the names under one key. A missing key counts as success and leaves the list empty,
    // so both lists are optional.
    auto strings = [&error](const json::Json& e, const char* key, std::vector<std::string>& out) {
        if (!e.contains(key)) return true;
        if (!e[key].is_array()) {
            error = std::string("\"") + key + "\" must be a list of names";
            return false;
        }
        for (const auto& s : e[key]) {
            if (!s.is_string()) {
                error = std::string("\"") + key + "\" must be a list of names";
                return false;
            }
            out.push_back(s.get<std::string>());
        }
        return true;
    };
    auto m = std::make_shared<ArchiveManifest>();
    for (const auto& e : doc["archives"]) {
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string()) {
            error = "every archive needs a \"name\"";
            return nullptr;
        }
        Entry entry;
        entry.name = e["name"].get<std::string>();
        // The lambda has set error already when it returns false.
        if (!strings(e, "templates", entry.templates) || !strings(e, "dependencies", entry.dependencies)) return nullptr;
        m->archives.push_back(std::move(entry));
    }
    return m;
}

// ---- writer ----

bool ArchiveWriter::addFile(std::string entryName, std::vector<std::uint8_t> bytes) {
    std::string why;
    // Applies the same path check as index, so a name that the reader would refuse is caught while
    // writing.
    if (!isSafeResourcePath(entryName, &why)) {
        Log::error("Archive entry '" + entryName + "' refused: " + why);
        return false;
    }
    // Entries are kept in a plain list so that the archive holds them in the order they were
    // added; the price is this scan on each call.
    for (const auto& e : entries_)
        if (e.first == entryName) {
            Log::error("Archive entry '" + entryName + "' added twice");
            return false;
        }
    entries_.emplace_back(std::move(entryName), std::move(bytes));
    return true;
}

bool ArchiveWriter::addText(std::string entryName, std::string_view text) {
    return addFile(std::move(entryName), std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool ArchiveWriter::addTemplate(std::string_view templateName, const Template& t) {
    // Adds the suffix that loadTemplate and templateNames look for, so the caller passes the bare
    // name.
    return addText(std::string(templateName) + kTemplateSuffix, t.toJson());
}

bool ArchiveWriter::addManifest(const ArchiveManifest& manifest) { return addText(kManifestEntry, manifest.toJson()); }

bool ArchiveWriter::addFromDisk(std::string entryName, const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // Uses the reader's limit for a single entry and tests it before allocating.
    if (ec || size > kMaxEntryBytes) {
        Log::error("Archive entry '" + entryName + "': " + file.string() + " is missing or too large");
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        Log::error("Archive entry '" + entryName + "': " + file.string() + " couldn't be read");
        return false;
    }
    return addFile(std::move(entryName), std::move(bytes));
}

// Lets libzip write into a growing memory buffer and then reads that back. An empty result means
// failure, which save relies on.
std::vector<std::uint8_t> ArchiveWriter::toBytes() const {
    auto fail = [](const std::string& why) {
        Log::error("Archive couldn't be written: " + why);
        return std::vector<std::uint8_t>();
    };
    if (entries_.empty()) return fail("an archive needs at least one entry");
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) return fail(zipMessage(&error));
    zip_t* za = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!za) {
        zip_source_free(target);
        return fail(zipMessage(&error));
    }
    // Closing or discarding the zip releases its reference to the target. This extra one keeps the
    // buffer alive for reading back, and each path below must release it once.
    zip_source_keep(target);
    for (const auto& [entry, bytes] : entries_) {
        // The 0 leaves the bytes with entries_. libzip reads them as late as zip_close, so they
        // have to stay unchanged until then.
        zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = src ? zip_file_add(za, entry.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // A successful add hands the source to the zip; after a failed one it is still ours to
            // free.
            if (src) zip_source_free(src);
            const std::string why = zipMessage(zip_get_error(za));
            zip_discard(za);
            zip_source_free(target);
            return fail(why);
        }
        zip_file_set_mtime(za, static_cast<zip_uint64_t>(index), kFixedTime, 0);
    }
    // The compressing and writing happens here. A failed close leaves the handle open, so it has
    // to be discarded.
    if (zip_close(za) != 0) {
        const std::string why = zipMessage(zip_get_error(za));
        zip_discard(za);
        zip_source_free(target);
        return fail(why);
    }
    std::vector<std::uint8_t> out;
    if (zip_source_open(target) == 0) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_source_stat(target, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
            out.resize(static_cast<size_t>(st.size));
            // A short read empties the result, so it ends in the same failure as a source that
            // couldn't be opened or measured.
            if (zip_source_read(target, out.data(), out.size()) != static_cast<zip_int64_t>(out.size())) out.clear();
        }
        zip_source_close(target);
    }
    zip_source_free(target);
    if (out.empty()) return fail("the written archive couldn't be read back");
    return out;
}

bool ArchiveWriter::save(const std::filesystem::path& file) const {
    const auto bytes = toBytes();
    // toBytes has logged the reason. Building the archive before opening the file means that a
    // failed build leaves an existing file untouched.
    if (bytes.empty()) return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        Log::error("Archive couldn't be written to " + file.string());
        return false;
    }
    return true;
}

}  // namespace engine
